/*
 * Holds a terminal screen as a flat grid of cells and gives tests the means to build one, search
 * it, compare it and print it. Positions count from 1 and go through At, which turns them into an
 * index into the grid. Text is walked one UTF-8 character at a time, each taken as one cell, so
 * byte offsets never serve as columns. The Condition builders wrap such checks with a description,
 * and their lambdas own copies of what they compare, so a Condition can outlive the call that made
 * it.
 */
#include "e2e/harness/screen_snapshot.h"

#include <algorithm>
#include <sstream>

#include "e2e/harness/pc_colour.h"

namespace dornake::e2e {

namespace {

// Reads the length of a character from the high bits of its first byte: 0xE2 masked with 0xF0
// gives 0xE0, so three bytes. A byte that cannot start a character counts as one, which keeps the
// loops that advance by this length moving on malformed text.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

int CellCount(std::string_view text) {
  int cells = 0;
  for (std::size_t i = 0; i < text.size(); i += Utf8Length(static_cast<unsigned char>(text[i]))) {
    ++cells;
  }
  return cells;
}

const char* ShapeName(TerminalCursorShape shape) {
  switch (shape) {
    case TerminalCursorShape::Block:
      return "block";
    case TerminalCursorShape::Underline:
      return "underline";
    case TerminalCursorShape::Bar:
      return "bar";
  }
  return "?";
}

}  // namespace

// The cells start as default ScreenCells, spaces with both colours at -1; Fill gives them real
// colours.
ScreenSnapshot::ScreenSnapshot(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

// Rows are stored one after another, so on a screen of 10 columns (2, 3) is index 12. The vector
// checks the index as a whole and throws when it is outside the grid; keeping the column within
// its row is up to the caller.
const ScreenCell& ScreenSnapshot::At(int row, int column) const {
  return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + (column - 1)));
}

ScreenCell& ScreenSnapshot::At(int row, int column) {
  return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + (column - 1)));
}

std::string ScreenSnapshot::RowText(int row) const {
  return TextAt(row, 1, columns_);
}

std::string ScreenSnapshot::TextAt(int row, int column, int length) const {
  std::string text;
  // A row off the screen yields empty text instead of an exception from At.
  if (row < 1 || row > rows_) return text;
  for (int c = column; c < column + length && c <= columns_; ++c) {
    // Columns left of the screen still use up `length`: three cells from column -1 cover -1, 0 and
    // 1, and yield one cell's text.
    if (c >= 1) text += At(row, c).text;
  }
  return text;
}

// Rows keep their trailing blanks, because Find divides by the full row width to get back to a row
// and column.
std::string ScreenSnapshot::Flowed() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += RowText(row);
  return text;
}

std::optional<ScreenPosition> ScreenSnapshot::Find(std::string_view text) const {
  const std::string flowed = Flowed();
  const std::size_t at = flowed.find(text);
  if (at == std::string::npos) return std::nullopt;
  // The match is a byte offset, so the text before it is counted in cells first. With 10 columns
  // and 11 cells before the match, 11 / 10 + 1 is row 2 and 11 % 10 + 1 is column 2.
  const int cell = CellCount(std::string_view(flowed).substr(0, at));
  return ScreenPosition{cell / columns_ + 1, cell % columns_ + 1};
}

// Colours the cells the text will cover, then leaves the characters to the other Put. Both stop at
// the right edge, so longer text is cut and does not wrap. The starting row and column must be on
// the screen.
void ScreenSnapshot::Put(int row, int column, std::string_view text, int foreground,
                         int background) {
  for (int c = column; c < column + CellCount(text) && c <= columns_; ++c) {
    At(row, c).foreground = foreground;
    At(row, c).background = background;
  }
  Put(row, column, text);
}

void ScreenSnapshot::Put(int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && column <= columns_; ++column) {
    const std::size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
    At(row, column).text = std::string(text.substr(i, length));
    i += length;
  }
}

// Replaces whole cells, so bold and blink are cleared as well.
void ScreenSnapshot::Fill(int foreground, int background) {
  for (ScreenCell& cell : cells_) cell = ScreenCell{" ", foreground, background, false, false};
}

std::string ScreenSnapshot::Dump() const {
  std::ostringstream out;
  out << "screen " << rows_ << "x" << columns_ << ", cursor at row " << cursor.row << " column "
      << cursor.column << (cursor_visible ? " shown as " : " hidden, ") << ShapeName(cursor_shape)
      << ", " << bells << " bell(s), " << bytes_received << " bytes received\n";
  std::string ruler(static_cast<std::size_t>(columns_), '-');
  // Index 9 is column 10, so a plus marks every tenth column. The four spaces before the ruler
  // match the width of the row number and bar below, for numbers of up to two digits.
  for (std::size_t i = 9; i < ruler.size(); i += 10) ruler[i] = '+';
  out << "    " << ruler << "\n";
  for (int row = 1; row <= rows_; ++row) {
    out << (row < 10 ? " " : "") << row << " |" << RowText(row) << "|\n";
  }
  return out.str();
}

// Compares each cell with the first of the current run and writes the run out when either colour
// changes. A row with two blue and then three black cells on cyan gives "columns 1-2 blue on cyan;
// columns 3-5 black on cyan; ".
std::string ScreenSnapshot::ColourRuns(int row) const {
  std::ostringstream out;
  int start = 1;
  // Goes one column past the edge so that the last run is written too; the edge test comes first
  // in `run_ends` and keeps At from being asked for that column.
  for (int column = 2; column <= columns_ + 1; ++column) {
    const bool run_ends = column > columns_ ||
                          At(row, column).foreground != At(row, start).foreground ||
                          At(row, column).background != At(row, start).background;
    if (!run_ends) continue;
    out << "columns " << start << "-" << column - 1 << " "
        << PcColourName(At(row, start).foreground) << " on "
        << PcColourName(At(row, start).background) << "; ";
    start = column;
  }
  return out.str();
}

std::string Differences(const ScreenSnapshot& expected, const ScreenSnapshot& actual) {
  // Sizes are compared first, since the loops below use the expected size to index both screens.
  if (expected.rows() != actual.rows() || expected.columns() != actual.columns()) {
    return "the screen is " + std::to_string(actual.rows()) + "x" +
           std::to_string(actual.columns()) + ", expected " + std::to_string(expected.rows()) +
           "x" + std::to_string(expected.columns()) + "\n";
  }
  std::ostringstream out;
  for (int row = 1; row <= expected.rows(); ++row) {
    if (expected.RowText(row) != actual.RowText(row)) {
      out << "row " << row << " is   |" << actual.RowText(row) << "|\n"
          << "expected     |" << expected.RowText(row) << "|\n";
    }
    int shown = 0;
    for (int column = 1; column <= expected.columns(); ++column) {
      const ScreenCell& want = expected.At(row, column);
      const ScreenCell& got = actual.At(row, column);
      // Both cells must be blank for the foreground to be ignored; a letter against a blank is
      // still compared in both colours. Bold, blink and the cursor are not compared.
      const bool blank = want.text == " " && got.text == " ";
      if (want.background == got.background && (blank || want.foreground == got.foreground)) {
        continue;
      }
      // The first differing cell of a row brings the row's colour runs, and at most three cells
      // are then listed, so a wholly miscoloured row stays readable.
      if (shown++ == 0) out << "row " << row << " colours: " << actual.ColourRuns(row) << "\n";
      if (shown > 3) continue;
      out << "  column " << column << " is " << PcColourName(got.foreground) << " on "
          << PcColourName(got.background) << ", expected " << PcColourName(want.foreground)
          << " on " << PcColourName(want.background) << "\n";
    }
  }
  return out.str();
}

ScreenSnapshot Cropped(const ScreenSnapshot& screen, int rows, int columns) {
  rows = std::min(rows, screen.rows());
  columns = std::min(columns, screen.columns());
  ScreenSnapshot cropped(rows, columns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      cropped.At(row, column) = screen.At(row, column);
    }
  }
  // The cursor keeps its position and may therefore lie outside the cropped area. Fields not
  // copied here, such as the title and the pen colours, keep their defaults.
  cropped.cursor = screen.cursor;
  cropped.cursor_visible = screen.cursor_visible;
  cropped.cursor_shape = screen.cursor_shape;
  cropped.bells = screen.bells;
  return cropped;
}

std::string NotBlankBeyond(const ScreenSnapshot& screen, int rows, int columns, int background) {
  std::ostringstream out;
  int found = 0;
  // Both loops test `found`, so the search ends at the fourth cell reported.
  for (int row = 1; row <= screen.rows() && found < 4; ++row) {
    for (int column = 1; column <= screen.columns() && found < 4; ++column) {
      if (row <= rows && column <= columns) continue;
      const ScreenCell& cell = screen.At(row, column);
      if (cell.text == " " && cell.background == background) continue;
      ++found;
      out << "row " << row << " column " << column << " holds '" << cell.text << "' on "
          << PcColourName(cell.background) << "\n";
    }
  }
  return out.str();
}

Condition TextAt(int row, int column, std::string text) {
  std::ostringstream description;
  description << "\"" << text << "\" at row " << row << " column " << column;
  return {description.str(), [row, column, text](const ScreenSnapshot& screen) {
            // Compare cell by cell: one UTF-8 character per cell.
            int c = column;
            for (std::size_t i = 0; i < text.size(); ++c) {
              const std::size_t length = Utf8Length(static_cast<unsigned char>(text[i]));
              // Checked before At, so text running past the right edge fails instead of being
              // matched against the next row: "Hit" at column 9 of 10 would need a column 11.
              // Empty text holds at once.
              if (row < 1 || row > screen.rows() || c < 1 || c > screen.columns()) return false;
              if (screen.At(row, c).text != text.substr(i, length)) return false;
              i += length;
            }
            return true;
          }};
}

Condition ScreenContains(std::string text) {
  return {"\"" + text + "\" anywhere on the screen",
          [text](const ScreenSnapshot& screen) { return screen.Contains(text); }};
}

Condition CursorAt(int row, int column) {
  std::ostringstream description;
  description << "the cursor at row " << row << " column " << column;
  return {description.str(), [row, column](const ScreenSnapshot& screen) {
            return screen.cursor == ScreenPosition{row, column};
          }};
}

Condition CursorVisible(bool visible) {
  return {visible ? "the cursor shown" : "the cursor hidden",
          [visible](const ScreenSnapshot& screen) { return screen.cursor_visible == visible; }};
}

Condition BellsAtLeast(int bells) {
  return {"at least " + std::to_string(bells) + " bell(s)",
          [bells](const ScreenSnapshot& screen) { return screen.bells >= bells; }};
}

// Both parts judge the same snapshot, so they must be true at one moment, not one after the other.
// The result is itself a Condition and can be joined again.
Condition operator&&(Condition a, Condition b) {
  return {
      a.description + " and " + b.description,
      [a = a.holds, b = b.holds](const ScreenSnapshot& screen) { return a(screen) && b(screen); }};
}

// Picks the shortest form by range, then spreads the bits over a lead byte and continuation bytes
// of six bits each. U+2190 falls in the three-byte range and becomes E2 86 90. The value is not
// checked for being a valid code point.
std::string Utf8(char32_t code_point) {
  std::string out;
  const auto byte = [&out](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
  const auto cp = static_cast<std::uint32_t>(code_point);
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace dornake::e2e
