/*
 * Compares each row with the source cells kept from the last update and converts just the span
 * that differs, keeping the shown cells, the changed rows and the text counts in step.
 */
#include "console/render/shown_rows.h"

namespace dornake {

const ShownCells& ShownRows::Update(const Screen& screen, CellLook look) {
  // A new look can change how unchanged cells are shown, so every row is converted again.
  if (look != look_) valid_ = false;
  look_ = look;
  changed_ = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t first = Screen::Index(row, 1);
    if (valid_ && SameCells(&screen.cells[first], &source_[first], kScreenColumns)) continue;
    changed_ |= RowBit(row);
    std::size_t begin = first;
    std::size_t end = first + kScreenColumns;
    if (valid_) {
      // The row differs somewhere: only the span from its first changed cell to its last.
      begin += FirstDifference(&screen.cells[first], &source_[first], kScreenColumns);
      // Both offsets count from the row's start: changes in columns 5 and 9 give 4 and 9, so five
      // cells.
      end = first + EndOfDifference(&screen.cells[first], &source_[first], kScreenColumns);
    }
    ConvertSpan(screen, row, begin, end);
  }
  valid_ = true;
  return shown_;
}

void ShownRows::ConvertSpan(const Screen& screen, int row, std::size_t begin, std::size_t end) {
  int& text = text_[static_cast<std::size_t>(row - 1)];
  if (!valid_) text = 0;
  for (std::size_t i = begin; i < end; ++i) {
    // The old cell must leave the count before it is overwritten.
    if (valid_ && shown_[i].character != ' ') --text;
    source_[i] = screen.cells[i];
    shown_[i] = ShownCell(screen.cells[i], look_);
    if (shown_[i].character != ' ') ++text;
  }
}

int ShownRows::TextCells(int rows) const {
  int text = 0;
  for (int row = 0; row < rows; ++row) text += text_[static_cast<std::size_t>(row)];
  return text;
}

}  // namespace dornake
