#include "console/render/flowed_screen.h"

#include <algorithm>

#include "console/model/terminal_sequences.h"
#include "console/render/shown_cell.h"

namespace dornake {

std::string FlowedScreen(const Screen& screen, int width, bool utf8) {
  width = std::max(width, 1);
  std::string out(sequences::kFlowedScreenStart);
  const int last_row = std::clamp(screen.cursor_row, 1, kScreenRows);
  for (int row = 1; row <= last_row; ++row) {
    if (row > 1) out += sequences::kNewLine;
    int end = kScreenColumns;
    if (row == last_row) end = std::clamp(screen.cursor_column - 1, 0, kScreenColumns);
    int text_end = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (ShownCell(screen.At(row, column), CellLook{utf8}).character != ' ') text_end = column;
    }
    end = row == last_row ? std::max(end, text_end) : text_end;
    for (int column = 1; column <= end; ++column) {
      // A character in the terminal's last column leaves the cursor waiting there, so
      // the next line is begun explicitly.
      if (column > 1 && (column - 1) % width == 0) out += sequences::kNewLine;
      out += ShownGlyph(ShownCell(screen.At(row, column), CellLook{utf8}).character, utf8);
    }
  }
  return out;
}

}  // namespace dornake
