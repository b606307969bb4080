/*
 * Pins the exact terminal output of one insert, delete or backspace inside a 200-character entry,
 * on terminals with different abilities. A case types the text into an EntryLine, moves the
 * cursor, and lets a Renderer draw the screen once to give it a starting point. Then one edit is
 * made and the same Renderer draws again, and the bytes of that second drawing are compared with
 * the expected string. The order matters: whatever is done before the first drawing stays out of
 * the compared bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/render/renderer.h"
#include "console/testing/scripted_host.h"
#include "setup/entry/entry_line.h"
#include "setup/testing/shown_bytes.h"

namespace dornake {
namespace {

// A text of 200 characters, words of different lengths, as a long setting is typed.
std::string LongText() {
  // The words with their spaces repeat after 62 characters, so index 10 is the "w" of "Lawn", and
  // index 190 (4 past the third repeat at 186) is the first "a" of "Dornake". The expected strings
  // depend on these positions.
  const std::vector<std::string> words = {"Dornake", "Lawn", "&",        "Garden",   "Supply", "14",
                                          "Elm",     "St.",  "Oakville", "invoices", "due"};
  std::string text;
  for (std::size_t n = 0; text.size() < 200; ++n) {
    if (!text.empty()) text += ' ';
    text += words[n % words.size()];
  }
  // The loop stops after a whole word, at 200 characters or beyond, so the cut sets the exact
  // length. The text then ends in " &", the two characters that reach the fourth row.
  return text.substr(0, 200);
}

enum class Edit { Insert, Delete, Backspace };

// The expected bytes belong to this text, start column and index together; a change to one of them
// changes the strings.
struct EditCase {
  const char* name;
  int index;  // where the cursor stands in the text
  Edit edit;
  TerminalTraits traits;
  std::string expected;
};

// Wider than the 80 columns in use, so a character pushed past column 80 would stay visible in
// column 81 instead of falling off the edge. The insert cases therefore expect the rest of the row
// written again, while the delete cases still shift.
TerminalTraits Wide() {
  TerminalTraits traits;
  traits.width = 100;
  return traits;
}

// Without either shift, the expected bytes rewrite the text from the edit to its end.
TerminalTraits NoShifts() {
  TerminalTraits traits;
  traits.insert_characters = false;
  traits.delete_characters = false;
  return traits;
}

// The bytes the terminal gets for one editing key in a long entry, from the entry's
// value column of row 9 over three rows and more: held where they are, so that a change
// to the renderer's search for the cheapest redraw can't send more, or other, bytes.
TEST(EntryLineBytes, EachEditingKeyInALongEntrySendsWhatItSendsToday) {
  // "\x1b[@" opens a gap of one character, "\x1b[P" closes one, "\x1b[27C" moves 27 columns right
  // and "\x1b[9;54H" places the cursor. Deleting at index 10 starts in column 53: the row shifts
  // left, 53 + 27 = 80 reaches the emptied last column, and "." comes up from the start of the
  // next row.
  const std::vector<EditCase> cases = {
      {"insert on the first row",
       10,
       Edit::Insert,
       {},
       "\x1b[@X\r\n\x1b[@t\n\b\x1b[@e\n\bn &\x1b[9;54H"},
      {"delete on the first row",
       10,
       Edit::Delete,
       {},
       "\x1b[P\x1b[27C.\r\n\x1b[P\x1b[79Cs\r\n\x1b[P\n& \x1b[9;53H"},
      {"backspace on the first row",
       10,
       Edit::Backspace,
       {},
       "\b\x1b[P\x1b[28C.\r\n\x1b[P\x1b[79Cs\r\n\x1b[P\n& \x1b[9;52H"},
      {"insert in the middle", 100, Edit::Insert, {}, "\x1b[@X\r\n\x1b[@e\n\bn &\x1b[10;64H"},
      {"delete in the middle", 100, Edit::Delete, {}, "\x1b[P\x1b[17Cs\r\n\x1b[P\n& \x1b[10;63H"},
      {"backspace in the middle",
       100,
       Edit::Backspace,
       {},
       "\b\x1b[P\x1b[18Cs\r\n\x1b[P\n& \x1b[10;62H"},
      {"insert near the end", 190, Edit::Insert, {}, "\x1b[@X\r\nn &\x1b[11;74H"},
      {"delete near the end", 190, Edit::Delete, {}, "\x1b[P\r\n& \x1b[11;73H"},
      {"backspace near the end", 190, Edit::Backspace, {}, "\b\x1b[P\r\n& \x1b[11;72H"},
      {"insert on the first row (100 columns)", 10, Edit::Insert, Wide(),
       "Xwn & Garden Supply 14 Elm S\r\nt. Oakville invoices due Dornake Lawn & Garden Supply 14 "
       "Elm St. Oakville invoic\r\nes due Dornake Lawn & Garden Supply 14 Elm St. Oakville "
       "invoices due Dornake Law\r\nn &\x1b[9;54H"},
      {"delete on the first row (100 columns)", 10, Edit::Delete, Wide(),
       "\x1b[P\x1b[27C.\r\n\x1b[P\x1b[79Cs\r\n\x1b[P\n& \x1b[9;53H"},
      {"backspace on the first row (100 columns)", 10, Edit::Backspace, Wide(),
       "\b\x1b[P\x1b[28C.\r\n\x1b[P\x1b[79Cs\r\n\x1b[P\n& \x1b[9;52H"},
      {"insert in the middle (100 columns)", 100, Edit::Insert, Wide(),
       "X. Oakville invoic\r\nes due Dornake Lawn & Garden Supply 14 Elm St. Oakville invoices due "
       "Dornake Law\r\nn &\x1b[10;64H"},
      {"delete in the middle (100 columns)", 100, Edit::Delete, Wide(),
       "\x1b[P\x1b[17Cs\r\n\x1b[P\n& \x1b[10;63H"},
      {"backspace in the middle (100 columns)", 100, Edit::Backspace, Wide(),
       "\b\x1b[P\x1b[18Cs\r\n\x1b[P\n& \x1b[10;62H"},
      {"insert near the end (100 columns)", 190, Edit::Insert, Wide(),
       "Xake Law\r\nn &\x1b[11;74H"},
      {"delete near the end (100 columns)", 190, Edit::Delete, Wide(), "\x1b[P\r\n& \x1b[11;73H"},
      {"backspace near the end (100 columns)", 190, Edit::Backspace, Wide(),
       "\b\x1b[P\r\n& \x1b[11;72H"},
      {"insert on the first row (no insert or delete)", 10, Edit::Insert, NoShifts(),
       "Xwn & Garden Supply 14 Elm S\r\nt. Oakville invoices due Dornake Lawn & Garden Supply 14 "
       "Elm St. Oakville invoic\r\nes due Dornake Lawn & Garden Supply 14 Elm St. Oakville "
       "invoices due Dornake Law\r\nn &\x1b[9;54H"},
      {"delete on the first row (no insert or delete)", 10, Edit::Delete, NoShifts(),
       "n & Garden Supply 14 Elm St.\r\n Oakville invoices due Dornake Lawn & Garden Supply 14 Elm "
       "St. Oakville invoices\r\n due Dornake Lawn & Garden Supply 14 Elm St. Oakville invoices "
       "due Dornake Lawn \r\n& \x1b[9;53H"},
      {"backspace on the first row (no insert or delete)", 10, Edit::Backspace, NoShifts(),
       "\bwn & Garden Supply 14 Elm St.\r\n Oakville invoices due Dornake Lawn & Garden Supply 14 "
       "Elm St. Oakville invoices\r\n due Dornake Lawn & Garden Supply 14 Elm St. Oakville "
       "invoices due Dornake Lawn \r\n& \x1b[9;52H"},
      {"insert in the middle (no insert or delete)", 100, Edit::Insert, NoShifts(),
       "X. Oakville invoic\r\nes due Dornake Lawn & Garden Supply 14 Elm St. Oakville invoices due "
       "Dornake Law\r\nn &\x1b[10;64H"},
      {"delete in the middle (no insert or delete)", 100, Edit::Delete, NoShifts(),
       " Oakville invoices\r\n due Dornake Lawn & Garden Supply 14 Elm St. Oakville invoices due "
       "Dornake Lawn \r\n& \x1b[10;63H"},
      {"backspace in the middle (no insert or delete)", 100, Edit::Backspace, NoShifts(),
       "\b. Oakville invoices\r\n due Dornake Lawn & Garden Supply 14 Elm St. Oakville invoices "
       "due Dornake Lawn \r\n& \x1b[10;62H"},
      {"insert near the end (no insert or delete)", 190, Edit::Insert, NoShifts(),
       "Xake Law\r\nn &\x1b[11;74H"},
      {"delete near the end (no insert or delete)", 190, Edit::Delete, NoShifts(),
       "ke Lawn \r\n& \x1b[11;73H"},
      {"backspace near the end (no insert or delete)", 190, Edit::Backspace, NoShifts(),
       "\bake Lawn \r\n& \x1b[11;72H"},
  };
  const std::string text = LongText();
  for (const EditCase& edit_case : cases) {
    SCOPED_TRACE(edit_case.name);
    testing::ScriptedHost host;
    Console console(host);
    console.SetColour(0, 3);
    console.Clear();
    console.SetColour(1, 3);
    // Row 9 has room for 38 characters from column 43, rows 10 and 11 take 80 each, and row 12 the
    // last 2. Index 100 is thus row 10, column 100 - 38 + 1 = 63.
    console.Locate(9, 43);
    console.ShowCursor(CursorShape::Underline);
    EntryLine line(console);
    line.Type(text);
    // Moved before the first drawing, so the edit's bytes begin at the cursor without a move to
    // it.
    line.MoveTo(edit_case.index);
    // One Renderer must serve both drawings, as the second is expected to send only what differs
    // from the first.
    Renderer renderer(edit_case.traits);
    std::string out;
    renderer.Render(console.screen(), out);
    switch (edit_case.edit) {
      case Edit::Insert:
        // Without insert mode the X would replace a character and nothing behind it would move.
        line.SetInsert(true);
        line.Type("X");
        break;
      case Edit::Delete:
        line.Delete();
        break;
      case Edit::Backspace:
        line.Backspace();
        break;
    }
    // Drops the full first drawing, leaving only the edit's bytes to compare.
    out.clear();
    renderer.Render(console.screen(), out);
    EXPECT_EQ(testing::Shown(out), testing::Shown(edit_case.expected));
  }
}

}  // namespace
}  // namespace dornake
