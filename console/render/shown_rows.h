#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "console/model/screen.h"
#include "console/render/shown_cell.h"

namespace dornake {

// A set of rows: bit 0 is row 1.
using RowSet = std::uint32_t;
inline constexpr RowSet kAllRows = (RowSet{1} << kScreenRows) - 1;
inline constexpr RowSet RowBit(int row) {
  return RowSet{1} << (row - 1);
}

// Cells are compared and copied as bytes, a row at a time.
static_assert(std::has_unique_object_representations_v<Cell>);

// Whether `count` cells from `a` and from `b` are the same.
inline bool SameCells(const Cell* a, const Cell* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(Cell)) == 0;
}

// Cells are passed over eight at a time (24 bytes, compared as words) where they agree.
inline constexpr std::size_t kCellBlock = 8;

// The first of `count` cells from `a` and `b` that differ; `count` where none does.
inline std::size_t FirstDifference(const Cell* a, const Cell* b, std::size_t count) {
  std::size_t i = 0;
  while (i + kCellBlock <= count && std::memcmp(a + i, b + i, kCellBlock * sizeof(Cell)) == 0) {
    i += kCellBlock;
  }
  while (i < count && a[i] == b[i]) ++i;
  return i;
}

// One past the last of `count` cells from `a` and `b` that differ; 0 where none does.
inline std::size_t EndOfDifference(const Cell* a, const Cell* b, std::size_t count) {
  while (count >= kCellBlock && std::memcmp(a + count - kCellBlock, b + count - kCellBlock,
                                            kCellBlock * sizeof(Cell)) == 0) {
    count -= kCellBlock;
  }
  while (count > 0 && a[count - 1] == b[count - 1]) --count;
  return count;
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
  // The rows (bit 0 is row 1) that the last Update changed; all of them after the first,
  // or after a change of the look.
  RowSet changed() const { return changed_; }

 private:
  // Converts cells [begin, end) of `row`, keeping its count of text cells.
  void ConvertSpan(const Screen& screen, int row, std::size_t begin, std::size_t end);

  std::array<Cell, kScreenRows * kScreenColumns> source_{};
  ShownCells shown_{};
  std::array<int, kScreenRows> text_{};  // per row
  std::array<std::uint64_t, kScreenRows> seen_{};  // each row's mark as of the last Update
  RowSet changed_ = 0;
  bool valid_ = false;
  CellLook look_;
};

}  // namespace dornake
