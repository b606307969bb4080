#include "console/render/flowed_screen.h"

#include <algorithm>
#include <vector>

#include "console/model/terminal_sequences.h"
#include "console/render/shown_cell.h"

namespace dornake {

namespace {

// One row's shown characters, from column 1.
class FlowedRow {
 public:
  FlowedRow(const Screen& screen, int row, bool utf8) : utf8_(utf8) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      shown_.push_back(ShownCell(screen.At(row, column), CellLook{utf8}).character);
    }
  }

  // The columns after the last one that isn't blank.
  int TextEnd() const {
    int end = kScreenColumns;
    while (end > 0 && Blank(end - 1)) --end;
    return end;
  }

  // Cells 0 to `end` (exclusive) in lines of at most `width`: broken at the blanks
  // between words, which end neither line; a word longer than a line is broken where the
  // line ends.
  void Flow(int end, int width, std::string& out) const {
    int start = 0;
    while (end - start > width) {
      int blank = start + width;  // a blank just after a full line ends it too
      while (blank > start && !Blank(blank)) --blank;
      int next = blank > start ? blank : start + width;
      int line_end = next;
      while (line_end > start && Blank(line_end - 1)) --line_end;
      Append(start, line_end, out);
      while (next < end && Blank(next)) ++next;
      start = next;
      // A character in the terminal's last column leaves the cursor waiting there, so
      // the next line is begun explicitly.
      out += sequences::kNewLine;
    }
    Append(start, end, out);
  }

 private:
  bool Blank(int index) const { return shown_[static_cast<std::size_t>(index)] == ' '; }

  void Append(int from, int to, std::string& out) const {
    for (int i = from; i < to; ++i) out += ShownGlyph(shown_[static_cast<std::size_t>(i)], utf8_);
  }

  bool utf8_;
  std::vector<std::uint8_t> shown_;
};

}  // namespace

std::string FlowedScreen(const Screen& screen, int width, bool utf8) {
  width = std::max(width, 1);
  std::string out(sequences::kFlowedScreenStart);
  const int last_row = std::clamp(screen.cursor_row, 1, kScreenRows);
  for (int row = 1; row <= last_row; ++row) {
    if (row > 1) out += sequences::kNewLine;
    const FlowedRow shown(screen, row, utf8);
    int end = shown.TextEnd();
    if (row == last_row)
      end = std::max(end, std::clamp(screen.cursor_column - 1, 0, kScreenColumns));
    shown.Flow(end, width, out);
  }
  return out;
}

}  // namespace dornake
