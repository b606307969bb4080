#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "console/model/screen.h"
#include "console/render/palette.h"

namespace dornake {

// How a terminal shows cells: its character set and the colours it has.
struct CellLook {
  bool utf8 = true;
  ColourDepth colours = ColourDepth::Sixteen;
  bool operator==(const CellLook&) const = default;
};

// A cell as the terminal shows it. Cells that look the same compare equal: byte 0 is a
// space, on a terminal that is not UTF-8 every byte outside 32 to 126 is '?', and pairs
// are as ShownPair gives them.
inline Cell ShownCell(const Cell& cell, CellLook look) {
  std::uint8_t character = cell.character;
  if (character == 0) {
    character = ' ';
  } else if (!look.utf8 && (character < 32 || character > 126)) {
    character = '?';
  }
  return Cell{character, ShownPair(cell.colours, look.colours)};
}

// Whether a terminal shows two shown cells alike: a blank's foreground, blink included,
// can't be seen.
inline bool LooksSame(const Cell& a, const Cell& b) {
  // The character first: it tells most cells apart.
  if (a.character != b.character || a.colours.background != b.colours.background) return false;
  return a.character == ' ' || a.colours.foreground == b.colours.foreground;
}

using ShownCells = std::array<Cell, kScreenRows * kScreenColumns>;

// Every cell of `screen` as ShownCell gives it.
ShownCells ShownScreen(const Screen& screen, CellLook look);

// What is sent for the character of a shown cell: its code page 437 glyph as UTF-8, or
// on a terminal that is not UTF-8 the byte itself (always 32 to 126 there). Never a
// control byte: a setting that holds ESC cannot act on the terminal.
std::string_view ShownGlyph(std::uint8_t shown_character, bool utf8);

// The pair that most blank cells of rows 1 to `rows` have, counting only pairs that an
// erase can give (no blink): the colours to clear the screen in. Ties go to the pair
// seen first. No value when no such cell exists.
std::optional<ColourPair> CommonBlankPair(const ShownCells& cells, int rows);

}  // namespace dornake
