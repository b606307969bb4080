/*
 * Keeps a raw copy of the last screen beside its converted cells, so that Update can pass over
 * unchanged rows by mark, then by content, and convert just the span that differs. ConvertSpan
 * brings the raw copy, the shown cells and the row's text count forward together, since the next
 * Update relies on all three agreeing.
 */
#include "console/render/shown_rows.h"

#include <algorithm>

namespace dornake {

const ShownCells& ShownRows::Update(const Screen& screen, CellLook look) {
  if (look != look_) valid_ = false;
  look_ = look;
  changed_ = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::uint64_t mark = screen.marks[row];
    // A mark of 0 proves nothing, so such a row is compared by its cells.
    const bool marked_as_seen = valid_ && mark != 0 && mark == seen_[static_cast<std::size_t>(row - 1)];
    seen_[static_cast<std::size_t>(row - 1)] = mark;
    if (marked_as_seen) continue;
    const std::size_t first = Screen::Index(row, 1);
    if (valid_ && SameCells(&screen.cells[first], &source_[first], kScreenColumns)) continue;
    changed_ |= RowBit(row);
    std::size_t begin = first;
    std::size_t end = first + kScreenColumns;
    if (valid_) {
      // The row differs somewhere: only the span from its first changed cell to its last.
      begin += FirstDifference(&screen.cells[first], &source_[first], kScreenColumns);
      // With only column 43 changed, begin is first + 42 and end is first + 43.
      end = first + EndOfDifference(&screen.cells[first], &source_[first], kScreenColumns);
    }
    ConvertSpan(screen, row, begin, end);
  }
  // Set after the loop, because ConvertSpan reads it to tell whether the old cells count.
  valid_ = true;
  return shown_;
}

void ShownRows::ConvertSpan(const Screen& screen, int row, std::size_t begin, std::size_t end) {
  // Held in locals: a store of a cell's bytes may alias any member, which would be read again.
  const CellLook look = look_;
  const Cell* from = screen.cells.data();
  Cell* shown = shown_.data();
  const bool valid = valid_;
  int text = valid ? text_[static_cast<std::size_t>(row - 1)] : 0;
  std::copy(from + begin, from + end, source_.begin() + static_cast<std::ptrdiff_t>(begin));
  for (std::size_t i = begin; i < end; ++i) {
    const Cell cell = ShownCell(from[i], look);
    // Adds the new cell and takes off the old: 'D' turned blank gives 0 - 1. While not valid, the
    // whole row is converted from a count of 0 and nothing is taken off.
    text += (cell.character != ' ') - (valid && shown[i].character != ' ');
    shown[i] = cell;
  }
  text_[static_cast<std::size_t>(row - 1)] = text;
}

int ShownRows::TextCells(int rows) const {
  int text = 0;
  for (int row = 0; row < rows; ++row) text += text_[static_cast<std::size_t>(row)];
  return text;
}

}  // namespace dornake
