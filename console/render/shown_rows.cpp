#include "console/render/shown_rows.h"

namespace dornake {

const ShownCells& ShownRows::Update(const Screen& screen, CellLook look) {
  if (look != look_) valid_ = false;
  look_ = look;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t first = Screen::Index(row, 1);
    if (valid_ && SameCells(&screen.cells[first], &source_[first], kScreenColumns)) continue;
    int text = 0;
    for (std::size_t i = first; i < first + kScreenColumns; ++i) {
      source_[i] = screen.cells[i];
      shown_[i] = ShownCell(screen.cells[i], look);
      if (shown_[i].character != ' ') ++text;
    }
    text_[static_cast<std::size_t>(row - 1)] = text;
  }
  valid_ = true;
  return shown_;
}

int ShownRows::TextCells(int rows) const {
  int text = 0;
  for (int row = 0; row < rows; ++row) text += text_[static_cast<std::size_t>(row)];
  return text;
}

}  // namespace dornake
