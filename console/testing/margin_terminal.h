#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dornake::testing {

// A terminal with automatic margins and without the new-line glitch (terminfo's am
// without xenl), as the PC's own ANSI driver and the terminals that follow it: a
// character written in the last column takes the cursor to the next row at once, and
// one written in the last cell of the last row scrolls the screen up. It takes the
// sequences the renderer sends, and counts what no renderer may make it do.
class MarginTerminal {
 public:
  struct Cell {
    char32_t character = U' ';
    int foreground = -1;  // -1 the terminal's default; 0 to 15 the ANSI colours, 16 on 256
    int background = -1;
    bool blink = false;
    int attributes = 0;  // bold, underline, reverse, strike: what the renderer never sets
    bool operator==(const Cell&) const = default;
  };

  // `background_erase`: erases fill in the current background (bce), else the default.
  MarginTerminal(int rows, int columns, bool background_erase);

  void Feed(std::string_view bytes);
  // A new window size: the cells that still fit stay, the cursor is kept inside.
  void Resize(int rows, int columns);

  const Cell& At(int row, int column) const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }

  int scrolled = 0;                  // lines pushed off the top
  // The cells a delete-character frees at the margin take the default colours whatever
  // the erases take, as qterminal's do.
  bool deletes_fill_default = false;
  std::vector<std::string> unknown;  // control sequences it does not take

 private:
  void Print(char32_t character);
  void LineFeed();
  void Control(char byte);
  void Sequence(std::string_view body, char final);
  void Select(const std::vector<int>& parameters);
  Cell Blank() const;
  Cell& Here() { return cells_[Index(row_, column_)]; }
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ + column - 1);
  }

  int rows_;
  int columns_;
  bool background_erase_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int column_ = 1;
  Cell pen_;  // the colours and attributes the next character gets
  bool cursor_visible_ = true;
  enum class State { Text, Escape, Csi } state_ = State::Text;
  std::string sequence_;
  char32_t code_point_ = 0;
  int continuation_ = 0;  // bytes still to come of a UTF-8 character
};

}  // namespace dornake::testing
