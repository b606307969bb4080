#pragma once

#include <array>
#include <optional>

#include "console/model/screen.h"
#include "console/render/cursor_moves.h"

namespace dornake {

// What the terminal shows, as far as the renderer knows it.
struct TerminalState {
  // A cell whose content is not known; no shown cell equals it (byte 0 shows as a space).
  static constexpr Cell kUnknownCell{0, {0xFF, 0xFF}};

  TerminalState() { cells.fill(kUnknownCell); }

  std::array<Cell, kScreenRows * kScreenColumns> cells;  // as ShownCell gives them
  TerminalCursor cursor;
  std::optional<ColourPair> colours;  // the colours that the next character gets
  std::optional<bool> cursor_shown;
  std::optional<CursorShape> cursor_shape;  // Underline or Block
  bool keypad_application = false;          // set since the last invalidation
  // False until the first draw after an invalidation, which erases the whole terminal
  // first, so that nothing is left beyond the screen's 80 columns and 25 rows.
  bool content_known = false;
  // The colours that the terminal beyond the screen (columns past 80, rows past 25) was
  // erased in, while it holds nothing else: an erase or a shift that reaches there keeps
  // it unchanged only in these.
  std::optional<ColourPair> beyond;
};

}  // namespace dornake
