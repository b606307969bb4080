#pragma once

#include <array>
#include <cstring>
#include <type_traits>

#include "console/model/screen.h"
#include "console/render/shown_cell.h"

namespace dornake {

// Cells are compared and copied as bytes, a row at a time.
static_assert(std::has_unique_object_representations_v<Cell>);

// Whether `count` cells from `a` and from `b` are the same.
inline bool SameCells(const Cell* a, const Cell* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(Cell)) == 0;
}

// The screen as ShownScreen gives it, kept from one render to the next so that only
// the rows that changed since are converted again: a key typed changes a row or two.
class ShownRows {
 public:
  // Brings the shown cells up to date with `screen`.
  const ShownCells& Update(const Screen& screen, CellLook look);
  // The cells that are not spaces in rows 1 to `rows`, as of the last Update: each
  // costs at least a byte to draw after an erase.
  int TextCells(int rows) const;

 private:
  std::array<Cell, kScreenRows * kScreenColumns> source_{};
  ShownCells shown_{};
  std::array<int, kScreenRows> text_{};  // per row
  bool valid_ = false;
  CellLook look_;
};

}  // namespace dornake
