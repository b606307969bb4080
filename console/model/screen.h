#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace dornake {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScrollRegionBottom = 24;  // rows 1 to 24 scroll; row 25 never does

// PC text-mode colour numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 white, 8 to 15 the bright forms.
struct ColourPair {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const ColourPair&) const = default;
};

// One cell: a code page 437 byte and its colours.
struct Cell {
  std::uint8_t character = ' ';
  ColourPair colours;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

// A mark of what each row holds, given a new value by the console each time it changes the
// row: a renderer compares again only the rows whose mark is not the one it last saw. 0 is no
// mark (a row to compare). A copy has none, since whoever changes it next need not mark it;
// marks play no part in comparing screens.
class RowMarks {
 public:
  RowMarks() = default;
  RowMarks(const RowMarks&) {}
  RowMarks& operator=(const RowMarks&) {
    marks_.fill(0);
    return *this;
  }
  bool operator==(const RowMarks&) const { return true; }

  std::uint64_t operator[](int row) const { return marks_[static_cast<std::size_t>(row - 1)]; }
  void Mark(int row) {
    marks_[static_cast<std::size_t>(row - 1)] = last_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  void MarkRows(int first, int last) {
    for (int row = first; row <= last; ++row) Mark(row);
  }

 private:
  // One count for every screen: a mark is never another screen's.
  static inline std::atomic<std::uint64_t> last_{0};
  std::array<std::uint64_t, kScreenRows> marks_{};
};

// What the console shows: what a renderer brings the terminal to, and what tests read.
struct Screen {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  RowMarks marks;  // kept by the console that owns the screen
  int cursor_row = 1;  // counted from 1
  int cursor_column = 1;
  CursorShape cursor_shape = CursorShape::Hidden;

  Cell& At(int row, int column) { return cells[Index(row, column)]; }
  const Cell& At(int row, int column) const { return cells[Index(row, column)]; }
  static constexpr std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  bool operator==(const Screen&) const = default;
};

}  // namespace dornake
