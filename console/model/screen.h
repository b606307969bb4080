#pragma once

#include <array>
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

// What the console shows: what a renderer brings the terminal to, and what tests read.
struct Screen {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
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
