/*
 * Prices a first draw by building its bytes in a string and returning the length. The cells are
 * walked in reading order, while `cursor` and `colours` follow the state the terminal would be in,
 * so each move and colour change costs only the difference from the output before it.
 */
#include "console/lower_bound.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/cursor_moves.h"
#include "console/palette.h"
#include "console/shown_cell.h"

namespace dornake {

std::size_t LowerBoundBytes(const Screen& screen, const TerminalTraits& traits) {
  const int rows = std::clamp(traits.rows, 1, kScreenRows);
  std::string bytes;
  std::optional<ColourPair> colours;
  const ShownCells cells = ShownScreen(screen, traits.utf8);
  const std::optional<ColourPair> blank_colours = CommonBlankPair(cells, rows);
  std::optional<Cell> blank;
  if (blank_colours) {
    // The colours come first because the erase fills the screen with the current background.
    AppendColourChange(colours, *blank_colours, traits.truecolor, bytes);
    bytes += "\x1b[2J";
    colours = blank_colours;
    blank = Cell{' ', *blank_colours};
  }
  TerminalCursor cursor;
  for (int row = 1; row <= rows; ++row) {
    bool in_run = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = cells[Screen::Index(row, column)];
      if (blank && cell == *blank) {
        in_run = false;
        continue;
      }
      if (!in_run) AppendCursorMove(cursor, row, column, nullptr, bytes);
      in_run = true;
      AppendColourChange(colours, cell.colours, traits.truecolor, bytes);
      colours = cell.colours;
      bytes += ShownGlyph(cell.character, traits.utf8);
      if (column < kScreenColumns) {
        cursor.column = column + 1;
      } else {
        // A character in the last column leaves the cursor there, so the column isn't advanced and
        // the flag tells the next move.
        cursor.pending_wrap = true;
      }
    }
  }
  return bytes.size();
}

}  // namespace dornake
