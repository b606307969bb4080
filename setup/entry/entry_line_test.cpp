/*
 * Checks what an entry line does to the screen: which cells change, in which colours, where the
 * cursor stands and how the bottom rows scroll. Most tests put known text on the screen, run a key
 * script, and compare the screen as it was when the last key was awaited. Text that the line
 * should not touch is part of the expected rows, so writing too much fails just as writing too
 * little does.
 */
#include "setup/entry/entry_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/scripted_host.h"
#include "setup/testing/entry_session.h"

namespace dornake {
namespace {

using testing::EntryRun;
using testing::EntrySession;
using testing::KeyReadScreens;
using testing::Row;
using testing::RowText;
using testing::ScreenText;
using testing::TextAt;

// A stretch of text on one row, starting at a cell counted from 1; used both for what is drawn
// beforehand and for what is expected.
struct Cells {
  int row;
  int column;
  std::string text;
};

struct DisplayCase {
  std::string name;
  std::vector<Cells> before;  // what the screen shows where the line begins
  int row;                    // the line's origin
  int column;
  std::string script;  // keys before Enter
  std::vector<Cells> expected;
  Position cursor;  // while Enter is awaited
};

// The screen while the last key is awaited: only the cells the line owns have changed.
TEST(EntryLineDisplay, WritesOnlyTheCellsThatChange) {
  // Nine characters, so after "ab" is typed over them "DVALUE9" must still show: typing does not
  // clear the rest of the field.
  const std::string old_value = "OLDVALUE9";
  // Fills columns 43 to 80 exactly, which puts the next character, or the cursor, in column 1 of
  // row 10.
  const std::string row_of_38(38, 'r');
  // In "abcd{Left}{Left}\b" the cursor goes from index 4 to 2 and the b is erased. Cells 1 to 3
  // are rewritten as c, d and a blank, and the X in the fifth cell stays. The deletion across rows
  // shifts 39 characters left by one: the s moves up to column 80 of row 9, the t to column 1 of
  // row 10, and the t's old cell is blanked.
  const std::vector<DisplayCase> cases = {
      {"two characters typed over an old value of nine",
       {{9, 43, old_value}},
       9,
       43,
       "ab",
       {{9, 43, "abDVALUE9 "}},
       {9, 45}},
      {"a deleted character frees the cell after the text",
       {{9, 43, "XXXXXXXXXX"}},
       9,
       43,
       "abcd{Left}{Left}\b",
       {{9, 43, "acd XXXXXX"}},
       {9, 44}},
      {"Esc blanks the text's cells and nothing else",
       {{9, 43, "XXXXXXXXXX"}},
       9,
       43,
       "abcde\x1b",
       {{9, 43, "     XXXXX"}},
       {9, 43}},
      {"Ctrl-End blanks from the cursor on",
       {{9, 43, "XXXXXXXXXX"}},
       9,
       43,
       "abcdef{Home}{Right}{Right}{CtrlEnd}",
       {{9, 43, "ab    XXXX"}},
       {9, 45}},
      {"insert moves the rest of the text right",
       {},
       9,
       43,
       "abc{Home}{Ins}xy",
       {{9, 43, "xyabc "}},
       {9, 45}},
      {"38 characters fill the row; the cursor's cell on the next row is blanked",
       {{10, 1, "ZZ"}},
       9,
       43,
       row_of_38,
       {{9, 43, row_of_38}, {10, 1, " Z"}},
       {10, 1}},
      {"the line runs on from column 1 of the next row",
       {},
       9,
       43,
       row_of_38 + "st",
       {{9, 43, row_of_38}, {10, 1, "st "}},
       {10, 3}},
      {"Left from column 1 goes to column 80 of the row above",
       {},
       9,
       43,
       row_of_38 + "st{Left}{Left}{Left}",
       {{9, 43, row_of_38}, {10, 1, "st "}},
       {9, 80}},
      {"a deletion on the first row pulls the next row's characters back",
       {},
       9,
       43,
       row_of_38 + "st{Home}{Del}",
       {{9, 43, row_of_38.substr(1) + "s"}, {10, 1, "t "}},
       {9, 43}},
      {"a whole text of 255 characters",
       {},
       9,
       43,
       std::string(255, 'w'),
       {{9, 43, std::string(38, 'w')},
        {10, 1, std::string(80, 'w')},
        {11, 1, std::string(80, 'w')},
        {12, 1, std::string(57, 'w') + " "}},
       {12, 58}},
  };
  // Typed ahead, characters are placed in batches, yet the final screen must be the same.
  for (const bool ahead : {false, true}) {
    for (const DisplayCase& c : cases) {
      EntrySession session;
      session.host.TypeAhead(ahead);
      for (const Cells& cells : c.before) session.Show(cells.row, cells.column, cells.text);
      const EntryRun run = session.ReadUntilEnter(c.row, c.column, c.script);
      const std::string where =
          c.name + (ahead ? " (typed ahead)" : "") + "\n" + ScreenText(run.at_last_wait);
      for (const Cells& cells : c.expected) {
        EXPECT_EQ(
            TextAt(run.at_last_wait, cells.row, cells.column, static_cast<int>(cells.text.size())),
            cells.text)
            << where;
      }
      // The extra parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ((Position{run.at_last_wait.cursor_row, run.at_last_wait.cursor_column}), c.cursor)
          << where;
    }
  }
}

// A typed character changes its own cell and no other, however long the text before it.
TEST(EntryLineDisplay, EachTypedCharacterChangesOneCell) {
  EntrySession session;
  // 200 characters from column 43 run over three rows, so the wraps at column 80 are covered too.
  // The blank written for the cursor's cell there falls on a blank and does not count as a change.
  const std::string long_text(200, 'q');
  const EntryRun run = session.Read(9, 43, long_text + "z\r");
  ASSERT_FALSE(run.end);
  const std::vector<Screen> waits = KeyReadScreens(session.host);
  // One screen per key read: 200 letters, the z and Enter make 202.
  ASSERT_EQ(waits.size(), long_text.size() + 2);
  // Keys are not typed ahead here, so the screen at read k differs from the one before by what key
  // k - 1 drew.
  for (std::size_t k = 1; k < waits.size(); ++k) {
    int changed = 0;
    for (std::size_t i = 0; i < waits[k].cells.size(); ++i) {
      changed += waits[k].cells[i] == waits[k - 1].cells[i] ? 0 : 1;
    }
    EXPECT_EQ(changed, 1) << "after key " << k;
  }
}

TEST(EntryLineDisplay, WrittenInTheCurrentColours) {
  EntrySession session;
  session.console.SetColour(7, 0);
  session.Show(9, 43, "XXXX");
  session.console.SetColour(1, 3);
  // Both letters are drawn and the b is then blanked. The blank takes the current colours as well,
  // while column 45, where the cursor merely stood, keeps the old ones.
  const EntryRun run = session.Read(9, 43, "ab\b\r");
  for (int column = 43; column <= 44; ++column) {
    EXPECT_EQ(run.at_last_wait.At(9, column).colours, (ColourPair{1, 3})) << column;
  }
  EXPECT_EQ(run.at_last_wait.At(9, 45).colours, (ColourPair{7, 0}));
}

// On row 24 the line scrolls rows 1 to 24 up; row 25 stays, and the origin moves up
// with the rows.
TEST(EntryLineDisplay, ScrollsOnRow24) {
  struct ScrollCase {
    std::string name;
    std::string script;
    bool scrolls;
    std::vector<Cells> expected;
    Position cursor;
  };
  // One short of the 38 cells left on the row, so the next character lands in column 80.
  const std::string row_of_37(37, 'r');
  // The rows scroll as soon as the cursor belongs on the row below, not when a character is typed
  // there: with 38 characters, row 24 is already blank and holds the cursor. After "{Home}{Ins}x"
  // the text also fills the row, but the cursor is at index 1 and nothing scrolls yet; End then
  // moves to index 38 and causes the scroll.
  const std::vector<ScrollCase> cases = {
      {"running past column 80",
       row_of_37 + "st",
       true,
       {{22, 1, Row("row 23")}, {23, 1, "row 24"}, {23, 43, row_of_37 + "s"}, {24, 1, Row("t")}},
       {24, 2}},
      {"filling the row to column 80",
       row_of_37 + "s",
       true,
       {{22, 1, Row("row 23")}, {23, 43, row_of_37 + "s"}, {24, 1, Row("")}},
       {24, 1}},
      {"then Home goes to the origin that moved up",
       row_of_37 + "st{Home}",
       true,
       {{23, 43, row_of_37 + "s"}, {24, 1, Row("t")}},
       {23, 43}},
      {"End onto the next row after an insert filled the row",
       row_of_37 + "{Home}{Ins}x{End}",
       true,
       {{22, 1, Row("row 23")}, {23, 43, "x" + row_of_37}, {24, 1, Row("")}},
       {24, 1}},
      {"no scroll while the text fits",
       "abc",
       false,
       {{23, 1, Row("row 23")}, {24, 1, "row 24"}, {24, 43, "abc "}},
       {24, 46}},
  };
  for (const bool ahead : {false, true}) {
    for (const ScrollCase& c : cases) {
      EntrySession session;
      session.host.TypeAhead(ahead);
      // Labels on the rows show which ones moved. After one scroll row 1 holds "row 2", and row 25
      // must keep its own label.
      for (const int row : {1, 2, 23, 24, 25}) session.Show(row, 1, "row " + std::to_string(row));
      const EntryRun run = session.ReadUntilEnter(24, 43, c.script);
      const Screen& screen = run.at_last_wait;
      const std::string where =
          c.name + (ahead ? " (typed ahead)" : "") + "\n" + ScreenText(screen);
      EXPECT_EQ(RowText(screen, 1), Row(c.scrolls ? "row 2" : "row 1")) << where;
      EXPECT_EQ(RowText(screen, 25), Row("row 25")) << where;
      for (const Cells& cells : c.expected) {
        EXPECT_EQ(TextAt(screen, cells.row, cells.column, static_cast<int>(cells.text.size())),
                  cells.text)
            << where;
      }
      EXPECT_EQ((Position{screen.cursor_row, screen.cursor_column}), c.cursor) << where;
    }
  }
}

// The shape at a wait reflects the mode before that key acts. The six waits are for a, Ins, b,
// Ins, c and Enter, so the block appears for b and for the second Ins. After Enter the cursor is
// hidden.
TEST(EntryLineDisplay, CursorShapes) {
  EntrySession session;
  const EntryRun run = session.Read(9, 43, "a{Ins}b{Ins}c\r");
  std::vector<CursorShape> shapes;
  for (const Screen& wait : KeyReadScreens(session.host)) shapes.push_back(wait.cursor_shape);
  const std::vector<CursorShape> expected = {
      CursorShape::Underline, CursorShape::Underline, CursorShape::Block,
      CursorShape::Block,     CursorShape::Underline, CursorShape::Underline,
  };
  EXPECT_EQ(shapes, expected);
  EXPECT_EQ(session.console.screen().cursor_shape, CursorShape::Hidden);
  EXPECT_EQ(run.bells, 0);
  EXPECT_EQ(run.value, "abc");
}

}  // namespace
}  // namespace dornake
