/*
 * Turns a byte stream into a grid of cells, as a screen would show it, so that a test can compare
 * cells, cursor and scroll count. Feed is a state machine whose state outlives the call, so a
 * sequence or a UTF-8 character may be split between two calls. It passes characters to Print,
 * control bytes to Control and finished sequences to Sequence, which leaves colours and attributes
 * to Select. They share one cursor, counted from 1, and one pen that colours what is printed next.
 */
#include "console/testing/margin_terminal.h"

#include <algorithm>

namespace dornake::testing {

namespace {

// The numbers of "n;m;..." (an empty one is 0), and whether a '?' led them.
std::vector<int> Parameters(std::string_view body) {
  // The list starts with one 0, so parameters[0] exists even for an empty body: "" gives {0}, "5;"
  // gives {5, 0}. Other characters, a leading '?' among them, are passed over.
  std::vector<int> numbers{0};
  for (const char c : body) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// A count left out or given as 0 means one step, so "CSI A" and "CSI 0 A" both move up one row.
int CountOf(const std::vector<int>& parameters) {
  return std::max(parameters[0], 1);
}

}  // namespace

MarginTerminal::MarginTerminal(int rows, int columns, bool background_erase)
    : rows_(rows),
      columns_(columns),
      background_erase_(background_erase),
      cells_(static_cast<std::size_t>(rows * columns)) {}

const MarginTerminal::Cell& MarginTerminal::At(int row, int column) const {
  return cells_[Index(row, column)];
}

// Cells are copied by row and column, since the width sets where a row begins: row 2 starts at
// index 80 with 80 columns, at 100 with 100. At() reads with the old width, so columns_ may change
// only after the copy.
void MarginTerminal::Resize(int rows, int columns) {
  std::vector<Cell> cells(static_cast<std::size_t>(rows * columns));
  for (int row = 1; row <= std::min(rows, rows_); ++row) {
    for (int column = 1; column <= std::min(columns, columns_); ++column) {
      cells[static_cast<std::size_t>((row - 1) * columns + column - 1)] = At(row, column);
    }
  }
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
  row_ = std::min(row_, rows_);
  column_ = std::min(column_, columns_);
}

void MarginTerminal::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (state_ == State::Escape) {
      state_ = c == '[' ? State::Csi : State::Text;
      if (c != '[') unknown.push_back(std::string("ESC ") + c);
      sequence_.clear();
    } else if (state_ == State::Csi) {
      // A byte from 0x40 to 0x7e ends the sequence; those before it are kept as its body. "ESC [
      // 1;31m" arrives as body "1;31" and final 'm'.
      if (byte >= 0x40 && byte <= 0x7e) {
        state_ = State::Text;
        Sequence(sequence_, c);
      } else {
        sequence_ += c;
      }
    } else if (byte == 0x1b) {
      state_ = State::Escape;
    } else if (byte < 0x20) {
      Control(c);
    } else if (continuation_ > 0 && (byte & 0xC0) == 0x80) {
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (--continuation_ == 0) Print(code_point_);
    } else if (byte >= 0xC0) {
      continuation_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      // The shift leaves just the lead byte's payload: five bits with one byte to follow, four
      // with two, three with three. For ½ (C2 BD) that is 0x02, and the next byte makes it (0x02
      // << 6) | 0x3D = 0xBD.
      code_point_ = byte & (0x3F >> continuation_);
    } else {
      Print(byte);
    }
  }
}

void MarginTerminal::Print(char32_t character) {
  Here() = pen_;
  Here().character = character;
  if (column_ < columns_) {
    ++column_;
    return;
  }
  // No waiting beyond the last column: the next row at once, scrolling from the last.
  column_ = 1;
  LineFeed();
}

// The column stays as it is; Print sets it to 1 itself before a wrap.
void MarginTerminal::LineFeed() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  ++scrolled;
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Blank());
}

void MarginTerminal::Control(char byte) {
  switch (byte) {
    case '\r':
      column_ = 1;
      break;
    case '\n':
      LineFeed();
      break;
    case '\b':
      column_ = std::max(column_ - 1, 1);
      break;
    case '\a':
      break;
    default:
      unknown.push_back("control " + std::to_string(static_cast<int>(byte)));
  }
}

MarginTerminal::Cell MarginTerminal::Blank() const {
  Cell blank;
  if (background_erase_) {
    blank.background = pen_.background;
    blank.foreground = pen_.foreground;
  }
  return blank;
}

void MarginTerminal::Sequence(std::string_view body, char final) {
  const std::vector<int> parameters = Parameters(body);
  // These iterators hold for the cursor's place before the sequence acts. `left` counts the cells
  // from the cursor to the margin, its own included: column 78 of 80 gives 3. Capping counts with
  // it keeps edits inside the row.
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(row_, 1));
  const auto here = cells_.begin() + static_cast<std::ptrdiff_t>(Index(row_, column_));
  const auto row_end = first + columns_;
  const int count = CountOf(parameters);
  const int left = columns_ - column_ + 1;
  if (body.starts_with('?')) {
    if (body == "?25" && (final == 'h' || final == 'l')) cursor_visible_ = final == 'h';
    return;
  }
  if (body.ends_with(' ') && final == 'q') return;  // the cursor's shape
  switch (final) {
    case 'H':
      row_ = std::clamp(parameters[0], 1, rows_);
      column_ = std::clamp(parameters.size() > 1 ? parameters[1] : 1, 1, columns_);
      break;
    case 'A':
      row_ = std::max(row_ - count, 1);
      break;
    case 'B':
      row_ = std::min(row_ + count, rows_);
      break;
    case 'C':
      column_ = std::min(column_ + count, columns_);
      break;
    case 'D':
      column_ = std::max(column_ - count, 1);
      break;
    case 'J':
      if (parameters[0] == 2) std::fill(cells_.begin(), cells_.end(), Blank());
      if (parameters[0] == 0) std::fill(here, cells_.end(), Blank());
      break;
    case 'K':
      std::fill(here, row_end, Blank());
      break;
    case 'X':
      std::fill(here, here + std::min(count, left), Blank());
      break;
    case '@':
      // Copied from the right end, as the ranges overlap and the target lies further right. With
      // 80 columns, the cursor at 78 and a count of 1, cells 78 and 79 move to 79 and 80, and the
      // old 80 is lost.
      std::move_backward(here, row_end - std::min(count, left), row_end);
      std::fill(here, here + std::min(count, left), Blank());
      break;
    case 'P':
      std::move(here + std::min(count, left), row_end, here);
      std::fill(row_end - std::min(count, left), row_end, deletes_fill_default ? Cell{} : Blank());
      break;
    case 'm':
      Select(parameters);
      break;
    default:
      unknown.push_back("CSI " + std::string(body) + final);
  }
}

void MarginTerminal::Select(const std::vector<int>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    if (p == 0) {
      pen_ = Cell{};
    } else if (p == 1 || p == 4 || p == 7 || p == 9) {
      pen_.attributes |= 1 << p;
    } else if (p == 22) {
      pen_.attributes &= ~(1 << 1);
    } else if (p == 5 || p == 25) {
      pen_.blink = p == 5;
    } else if (p >= 30 && p <= 37) {
      pen_.foreground = p - 30;
    } else if (p >= 90 && p <= 97) {
      pen_.foreground = p - 90 + 8;
    } else if (p >= 40 && p <= 47) {
      pen_.background = p - 40;
    } else if (p >= 100 && p <= 107) {
      pen_.background = p - 100 + 8;
    } else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
      (p == 38 ? pen_.foreground : pen_.background) = 16 + parameters[i + 2];
      // Steps over the 5 and the colour number, or the 5 would be read as blink. The stored value
      // is 16 + n, which keeps palette colour 1 (17) apart from ANSI colour 1.
      i += 2;
    } else {
      unknown.push_back("SGR " + std::to_string(p));
    }
  }
}

}  // namespace dornake::testing
