/*
 * Puts a console model through pseudo-random operations and builds random terminal output, with a
 * seed to make a run repeatable. Apply draws one kind of change, carries it out through the
 * console's own calls and returns a description of it; Byte and Text supply the characters that it
 * writes. Garbage leaves the console alone and just returns bytes. All of them draw from the one
 * generator, so adding, removing or reordering a draw changes what a given seed produces from
 * there on.
 */
#include "console/testing/random_changes.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <vector>

namespace dornake::testing {

std::uint8_t RandomChanges::Byte() {
  // Of twenty equally likely kinds, 0 to 12 give printable ASCII (65%), 13 and 14 control bytes
  // (10%), 15 ESC, 16 DEL (5% each) and 17 to 19 high bytes (15%). ESC can also come out of the
  // control range.
  const int kind = Uniform(0, 19);
  if (kind < 13) return static_cast<std::uint8_t>(Uniform(32, 126));
  if (kind < 15) return static_cast<std::uint8_t>(Uniform(0, 31));
  if (kind == 15) return 27;
  if (kind == 16) return 127;
  return static_cast<std::uint8_t>(Uniform(128, 255));
}

std::string RandomChanges::Text(int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(Byte());
  return text;
}

std::string RandomChanges::Apply() {
  std::ostringstream what;
  // The number of labels on a case is its weight out of 19: typing has three, a clear one. The
  // default takes the two draws left, 17 and 18, so a new case has to widen the range as well.
  switch (Uniform(0, 18)) {
    case 0:
    case 1: {
      // The random candidates are drawn even when a fixed colour is then picked. Background 3 is
      // listed twice, which gives it at least half of the picks.
      const int choices_fg[] = {0, 1, 7, Uniform(0, 31)};
      const int choices_bg[] = {0, 3, 3, Uniform(0, 15)};
      const int fg = choices_fg[Uniform(0, 3)];
      const int bg = choices_bg[Uniform(0, 3)];
      console_.SetColour(fg, bg);
      what << "SetColour " << fg << "," << bg;
      break;
    }
    case 2:
    case 3: {
      const int row = Uniform(1, kScreenRows);
      const int column = Uniform(1, kScreenColumns);
      const int length = Uniform(0, 30);
      console_.Locate(row, column);
      console_.Write(Text(length));
      what << "Write " << length << " at " << row << "," << column;
      break;
    }
    case 4:
    case 5:
    case 6: {
      const int count = Uniform(1, 5);
      for (int i = 0; i < count; ++i) console_.PutCharacter(Byte());
      what << "type " << count;
      break;
    }
    case 7:
    case 8: {
      const int row = console_.Row();
      const int column = console_.Column();
      if (Uniform(0, 1) == 0) {
        // A step wraps at the row's ends: left from (5,1) goes to (4,80), right from (5,80) to
        // (6,1). In the corners max and min hold the row on the screen, so left from (1,1) gives
        // (1,80).
        console_.Locate(column == 1 ? std::max(1, row - 1) : row, column == 1 ? 80 : column - 1);
      } else {
        console_.Locate(column == 80 ? std::min(kScreenRows, row + 1) : row,
                        column == 80 ? 1 : column + 1);
      }
      what << "cursor step";
      break;
    }
    case 9: {
      const int row = Uniform(1, kScreenRows);
      const int column = Uniform(1, kScreenColumns);
      const int count = Uniform(1, 79);
      console_.Locate(row, column);
      console_.WriteSpaces(count);
      what << "WriteSpaces " << count << " at " << row << "," << column;
      break;
    }
    case 10:
      // Three times in four nothing is done and the description stays empty, which keeps clears
      // from wiping out too often what the other changes built up.
      if (Uniform(0, 3) == 0) {
        console_.Clear();
        what << "Clear";
      }
      break;
    case 11:
      console_.LineEnd();
      what << "LineEnd";
      break;
    case 12: {
      const CursorShape shapes[] = {CursorShape::Hidden, CursorShape::Underline,
                                    CursorShape::Block};
      const int shape = Uniform(0, 2);
      console_.ShowCursor(shapes[shape]);
      what << "ShowCursor " << shape;
      break;
    }
    case 13:
      console_.SetFunctionKeyLine(!console_.FunctionKeyLine());
      what << "function-key line";
      break;
    case 14: {
      const int row = Uniform(23, kScreenRows);
      // Starting in the last three columns lets a few characters reach the row's end: from column
      // 79, two printable ones fill the row and a third has to go elsewhere.
      console_.Locate(row, Uniform(78, 80));
      const int count = Uniform(1, 4);
      for (int i = 0; i < count; ++i) console_.PutCharacter(Byte());
      what << "type " << count << " near the end of row " << row;
      break;
    }
    case 15:
    case 16: {
      // An entry line's insert or delete: a text of up to three rows shifted along,
      // each cell with its colours, the new cells in the colours of the first.
      const int row = Uniform(1, 21);
      const int column = Uniform(1, kScreenColumns);
      const int length = Uniform(10, 200);
      const int count = Uniform(1, 8);
      const bool insert = Uniform(0, 1) == 0;
      std::vector<Cell> cells;
      for (int i = 0; i < length; ++i) {
        const int at = column - 1 + i;
        // Reading stops after row 23: from row 21, column 80, `at` runs from 79 to 239 at most,
        // which is 161 cells. With row at most 21 and length at least 10, ten cells or more are
        // read, so front() and back() below have a cell to give.
        if (row + at / kScreenColumns > 23) break;
        cells.push_back(console_.screen().At(row + at / kScreenColumns, 1 + at % kScreenColumns));
      }
      std::vector<Cell> shifted;
      if (insert) {
        for (int i = 0; i < count; ++i) shifted.push_back(Cell{Byte(), cells.front().colours});
        // An insert drops as many cells at the end as it adds in front: with 10 cells and a count
        // of 3, three new ones are followed by the first seven old ones.
        shifted.insert(shifted.end(), cells.begin(),
                       cells.end() - std::min<std::ptrdiff_t>(
                                         count, static_cast<std::ptrdiff_t>(cells.size())));
      } else {
        // A delete closes up from the left and fills the end with blanks in the last cell's
        // colours: with 10 cells and a count of 3, cells 4 to 10 are followed by three blanks.
        if (static_cast<std::size_t>(count) < cells.size())
          shifted.assign(cells.begin() + count, cells.end());
        while (shifted.size() < cells.size()) shifted.push_back(Cell{' ', cells.back().colours});
      }
      shifted.resize(cells.size());
      console_.Locate(row, column);
      // Only the first cell is located; the others follow wherever the cursor goes after each
      // character. The console keeps the last cell's colours afterwards.
      for (const Cell& cell : shifted) {
        console_.SetColour(cell.colours.foreground, cell.colours.background);
        console_.PutCharacter(cell.character);
      }
      what << (insert ? "insert " : "delete ") << count << " in " << cells.size() << " at " << row
           << "," << column;
      break;
    }
    default: {
      const int row = Uniform(1, kScreenRows);
      console_.Locate(row, 1);
      // The byte is drawn once and repeated, so a row may also consist of 80 equal control bytes.
      console_.Write(std::string(80, static_cast<char>(Byte())));
      what << "full row " << row;
      break;
    }
  }
  return what.str();
}

std::string RandomChanges::Garbage() {
  std::string bytes;
  const int pieces = Uniform(1, 40);
  for (int i = 0; i < pieces; ++i) {
    // Draws 4 to 6 all reach the default, so three pieces in seven are runs of visible text
    // without spaces.
    switch (Uniform(0, 6)) {
      case 0:
        bytes +=
            "\x1b[" + std::to_string(Uniform(1, 25)) + ";" + std::to_string(Uniform(1, 80)) + "H";
        break;
      case 1: {
        // The index drawn below runs from 0 to 10 and must follow the length of this list.
        const int attributes[] = {0, 1, 4, 5, 7, 9, 22, 31, 42, 93, 104};
        bytes += "\x1b[" + std::to_string(attributes[Uniform(0, 10)]) + "m";
        break;
      }
      case 2:
        bytes += "\x1b[38;5;" + std::to_string(Uniform(0, 255)) + "m";
        break;
      case 3:
        bytes += Uniform(0, 1) == 0 ? "\x1b[?25h" : "\x1b[?25l";
        bytes += "\x1b[" + std::to_string(Uniform(0, 6)) + " q";
        break;
      case 4:
        bytes += Uniform(0, 1) == 0 ? "\r\n" : "\x1b[K";
        break;
      default:
        for (int n = Uniform(1, 30); n > 0; --n) bytes += static_cast<char>(Uniform(33, 126));
    }
  }
  return bytes;
}

}  // namespace dornake::testing
