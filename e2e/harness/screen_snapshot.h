#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dornake::e2e {

enum class TerminalCursorShape : std::uint8_t { Block, Underline, Bar };

// One cell as the terminal shows it.
struct ScreenCell {
  std::string text = " ";  // its character as UTF-8; a blank cell is a space
  int foreground = -1;     // PC colour number, or kDefaultColour / kUnknownColour
  int background = -1;
  bool bold = false;
  bool blink = false;
};

struct ScreenPosition {
  int row = 1;  // counted from 1
  int column = 1;
  bool operator==(const ScreenPosition&) const = default;
};

// A copy of what the terminal showed at one moment, rows and columns counted from 1.
class ScreenSnapshot {
 public:
  ScreenSnapshot() = default;
  ScreenSnapshot(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const ScreenCell& At(int row, int column) const;
  ScreenCell& At(int row, int column);

  // Row `row` as UTF-8, one character per cell.
  std::string RowText(int row) const;
  // `length` cells along row `row` from `column` (fewer at the right edge).
  std::string TextAt(int row, int column, int length) const;
  // Every row joined without line breaks, so that text the terminal wrapped is found.
  std::string Flowed() const;
  // Where `text` begins when the rows are read as one flowed text.
  std::optional<ScreenPosition> Find(std::string_view text) const;
  bool Contains(std::string_view text) const { return Find(text).has_value(); }

  // Writes UTF-8 `text` from (row, column) along the row in the given PC colours, one
  // character per cell: how tests build the screen they expect.
  void Put(int row, int column, std::string_view text, int foreground, int background);
  // The same, each character keeping the colours of the cell it lands on.
  void Put(int row, int column, std::string_view text);
  // Every cell a space in the given colours.
  void Fill(int foreground, int background);

  // The whole screen, numbered rows, cursor and bells, for failure messages.
  std::string Dump() const;
  // The colours of row `row` as "fg/bg" runs, for failure messages.
  std::string ColourRuns(int row) const;

  ScreenPosition cursor;
  bool cursor_visible = true;
  TerminalCursorShape cursor_shape = TerminalCursorShape::Block;
  bool cursor_blink = true;
  // The colours that text written next would get: the terminal's own (kDefaultColour)
  // once a program has handed the terminal back.
  int pen_foreground = -1;
  int pen_background = -1;
  int bells = 0;
  std::uint64_t bytes_received = 0;
  std::string title;
  bool alternate_screen = false;

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<ScreenCell> cells_;
};

// The rows whose text differs, and the cells whose colours differ, from `expected` to
// `actual`; empty when they match. A blank's foreground cannot be seen, so only its
// background counts.
std::string Differences(const ScreenSnapshot& expected, const ScreenSnapshot& actual);

// The top left `rows` by `columns` cells of `screen` (fewer where it is smaller), its
// cursor with them.
ScreenSnapshot Cropped(const ScreenSnapshot& screen, int rows, int columns);
// Every cell of `screen` outside its top left `rows` by `columns` that is not a blank in
// `background` (at most a few), for failure messages; empty when there is none.
std::string NotBlankBeyond(const ScreenSnapshot& screen, int rows, int columns, int background);

// A named predicate over the screen, for waiting and for failure messages.
struct Condition {
  std::string description;
  std::function<bool(const ScreenSnapshot&)> holds;
};

Condition TextAt(int row, int column, std::string text);
Condition ScreenContains(std::string text);
Condition CursorAt(int row, int column);
Condition CursorVisible(bool visible);
Condition BellsAtLeast(int bells);
Condition operator&&(Condition a, Condition b);

// Code points as UTF-8.
std::string Utf8(char32_t code_point);

}  // namespace dornake::e2e
