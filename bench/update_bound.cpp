#include "bench/update_bound.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bench/cell_walk.h"
#include "console/render/cursor_moves.h"
#include "e2e/harness/pc_colour.h"

namespace dornake::bench {

namespace {

using e2e::kDefaultColour;
using e2e::kUnknownColour;
using e2e::ScreenCell;
using e2e::ScreenPosition;
using e2e::ScreenSnapshot;

std::size_t ForegroundParameter(int colour) {
  return colour == kDefaultColour || colour < 16 ? 2 : 3;
}

std::size_t BackgroundParameter(int colour) {
  return colour == kDefaultColour || colour < 8 ? 2 : 3;
}

// The backgrounds of the blanks.
std::set<int> BlankBackgrounds(const ScreenSnapshot& screen) {
  std::set<int> backgrounds;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const ScreenCell& cell = screen.At(row, column);
      if (IsBlank(cell)) backgrounds.insert(cell.background);
    }
  }
  return backgrounds;
}

int FirstTextForeground(const ScreenSnapshot& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const ScreenCell& cell = screen.At(row, column);
      if (!IsBlank(cell)) return cell.foreground;
    }
  }
  return kUnknownColour;
}

// Every cell as no terminal shows it, so that each one is drawn.
ScreenSnapshot Unknown(const ScreenSnapshot& like) {
  ScreenSnapshot unknown(like.rows(), like.columns());
  for (int row = 1; row <= like.rows(); ++row) {
    for (int column = 1; column <= like.columns(); ++column) {
      unknown.At(row, column).background = kUnknownColour;
    }
  }
  return unknown;
}

struct Drawn {
  std::size_t bytes;
  std::optional<PenColours> pen;
  std::size_t final_move;
};

Drawn Draw(const ScreenSnapshot& shown, const ScreenSnapshot& wanted, std::optional<PenColours> pen,
           const std::vector<CellWalk::Place>& cursors, std::size_t start_bytes) {
  CellWalk walk(shown, wanted, pen, cursors);
  const std::size_t cells = walk.Cells();
  const std::size_t move =
      wanted.cursor_visible ? walk.FinalMoveTo(wanted.cursor.row, wanted.cursor.column) : 0;
  return Drawn{start_bytes + cells, walk.pen(), move};
}

}  // namespace

std::size_t ColourChangeBytes(std::optional<PenColours> from, PenColours to) {
  if (from && *from == to) return 0;
  std::size_t explicit_bytes = 3;
  int explicit_count = 0;
  const bool foreground =
      to.foreground != kUnknownColour && (!from || from->foreground != to.foreground);
  const bool background =
      to.background != kUnknownColour && (!from || from->background != to.background);
  if (foreground) {
    explicit_bytes += ForegroundParameter(to.foreground);
    ++explicit_count;
  }
  if (background) {
    explicit_bytes += BackgroundParameter(to.background);
    ++explicit_count;
  }
  if (explicit_count == 0) return 0;
  explicit_bytes += static_cast<std::size_t>(explicit_count - 1);
  // A reset (an empty first parameter) gives both default colours at once.
  std::size_t reset_bytes = 3;
  if (to.foreground != kDefaultColour && to.foreground != kUnknownColour) {
    reset_bytes += 1 + ForegroundParameter(to.foreground);
  }
  if (to.background != kDefaultColour && to.background != kUnknownColour) {
    reset_bytes += 1 + BackgroundParameter(to.background);
  }
  return std::min(explicit_bytes, reset_bytes);
}

std::size_t UpdateLowerBound(const std::optional<e2e::ScreenSnapshot>& before,
                             const ScreenSnapshot& after, BoundParts parts) {
  std::optional<PenColours> pen;
  std::vector<CellWalk::Place> cursor = {{TerminalCursor{}, 0}};
  if (before) {
    pen = PenColours{before->pen_foreground, before->pen_background};
    const ScreenPosition at = before->cursor;
    cursor = {{TerminalCursor{true, at.row, at.column, false}, 0}};
    // In the last column it may be waiting to wrap, which no snapshot tells.
    if (at.column == before->columns()) {
      cursor.push_back({TerminalCursor{true, at.row, at.column, true}, 0});
    }
  }

  std::optional<Drawn> best;
  const auto keep = [&best](Drawn drawn) {
    if (!best || drawn.bytes + drawn.final_move < best->bytes + best->final_move) best = drawn;
  };
  if (before) keep(Draw(*before, after, pen, cursor, 0));
  // An erase of the whole screen in the current background, which needs no colour
  // change first, or in any background that blanks want.
  std::set<int> erase_backgrounds = BlankBackgrounds(after);
  if (pen && pen->background != kUnknownColour) erase_backgrounds.insert(pen->background);
  for (const int background : erase_backgrounds) {
    ScreenSnapshot erased(after.rows(), after.columns());
    erased.Fill(kUnknownColour, background);
    // The foreground of the first text goes in the same change, where one is needed.
    const bool set = !pen || pen->background != background;
    const PenColours erase_pen{set ? FirstTextForeground(after) : pen->foreground, background};
    keep(Draw(erased, after, erase_pen, cursor, ColourChangeBytes(pen, erase_pen) + 4));
  }
  if (!best) keep(Draw(Unknown(after), after, pen, cursor, 0));

  std::size_t bytes = best->bytes;
  if (parts.cursor) {
    bytes += best->final_move;
    if (!before || before->cursor_visible != after.cursor_visible) bytes += 6;
    if (after.cursor_visible && (!before || before->cursor_shape != after.cursor_shape ||
                                 before->cursor_blink != after.cursor_blink)) {
      bytes += 5;
    }
    const PenColours own{kDefaultColour, kDefaultColour};
    if (after.pen_foreground == kDefaultColour && after.pen_background == kDefaultColour) {
      bytes += ColourChangeBytes(best->pen, own);
    }
  }
  if (parts.bells)
    bytes += static_cast<std::size_t>(std::max(0, after.bells - (before ? before->bells : 0)));
  return bytes;
}

}  // namespace dornake::bench
