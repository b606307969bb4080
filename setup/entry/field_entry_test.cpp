/*
 * Runs ReadEntry and ReadKey against scripted keys and checks the values, the screen, the bells
 * and the way a run ends, then checks the two small helpers for answers. An EntrySession joins a
 * console to a scripted host; its Read starts an entry at a row and column and hands back the
 * value, or the RunEnd that stopped it in `end`. The script can also be typed ahead, which sends
 * text characters through the batches of the entry loop instead of one at a time. Screens captured
 * at the key reads show what was visible while the entry waited.
 */
#include "setup/entry/field_entry.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "console/model/program_end.h"
#include "console/testing/failure_words.h"
#include "console/testing/scripted_host.h"
#include "setup/file/settings_file.h"
#include "setup/testing/entry_session.h"
#include "setup/testing/key_script.h"

namespace dornake {
namespace {

using testing::EntryRun;
using testing::EntrySession;
using testing::KeyReadScreens;
using testing::KeyScript;
using testing::Row;
using testing::RowText;
using testing::ScreenText;
using testing::ScriptedHost;
using testing::TextAt;
using testing::WordsOf;

TEST(ReadEntry, GivesTheValueOfTheTypedLine) {
  struct ValueCase {
    std::string line;
    std::string value;
  };
  // Spaces around a value are dropped, but those inside quotes are kept, and a missing closing
  // quote lets the value run to the end of the line. A quote counts only as the first character
  // after the spaces: in O"Brien it is plain text.
  const std::vector<ValueCase> cases = {
      {"", ""},
      {"     ", ""},
      {"\"\"", ""},
      {"ACME Ltd", "ACME Ltd"},
      {"   padded value   ", "padded value"},
      {"\"a, b, c\"", "a, b, c"},
      {"  \"  spaced inside  \"  ", "  spaced inside  "},
      {"\"no closing quote  ", "no closing quote  "},
      {"FL 34208", "FL 34208"},
      {"O\"Brien \"and\" sons", "O\"Brien \"and\" sons"},
      {"\x01\x7f\xff", "\x01\x7f\xff"},
  };
  for (const ValueCase& c : cases) {
    EntrySession session;
    const EntryRun run = session.Read(9, 43, c.line + "\r", ExtractValue);
    ASSERT_FALSE(run.end) << "line \"" << c.line << "\"";
    EXPECT_EQ(run.value, c.value) << "line \"" << c.line << "\"";
    // Enter goes from row 9 to row 10 and a refusal would write its message on row 11, so an empty
    // row 11 shows that the line was accepted at once.
    EXPECT_EQ(RowText(session.console.screen(), 11), Row("")) << "line \"" << c.line << "\"";
  }
}

// A line that holds more than its value is refused and typed again.
TEST(ReadEntry, RefusesALineWithMoreThanItsValue) {
  struct CheckCase {
    std::string line;
    bool accepted;
  };
  // An unquoted line is refused for a comma anywhere, even between later quotes as in x"a,b". For
  // "a,b" x the closing quote is at index 4 and the x at index 6 is more than the value, so it is
  // refused. With no closing quote the comma belongs to the value.
  const std::vector<CheckCase> cases = {
      {"plain text", true}, {"a,b", false},    {",", false},         {"trailing comma,", false},
      {"   ,  ", false},    {"\"a,b\"", true}, {"\"a,b\"   ", true}, {"\"a,b\" x", false},
      {"\"a\",b", false},   {"\"a,b", true},   {"x\"a,b\"", false},  {"say \"hi\"", true},
  };
  for (const CheckCase& c : cases) {
    EntrySession session;
    // The "ok" line is read only after a refusal, so the value tells which way the first line
    // went. No taker is given here and the value is the line as typed, quotes included.
    const EntryRun run = session.Read(9, 43, c.line + "\rok\r");
    ASSERT_FALSE(run.end) << "line \"" << c.line << "\"";
    EXPECT_EQ(run.value, c.accepted ? c.line : "ok") << "line \"" << c.line << "\"";
    // Compared with !accepted, so a message after an accepted line fails as well as a missing one.
    EXPECT_EQ(TextAt(session.console.screen(), 11, 1, 15) == "Redo from start", !c.accepted)
        << "line \"" << c.line << "\"\n"
        << ScreenText(session.console.screen());
  }
}

// Enter makes a line end from the row the cursor stands on, wherever the text ends.
TEST(ReadEntry, EnterEndsTheLineFromTheCursorsRow) {
  struct EnterCase {
    std::string script;
    Position after;
  };
  // Row 9 holds 38 characters from column 43. A text of exactly 38 already leaves the cursor on
  // row 10, so Enter gives row 11, while Home brings it back to row 9 and Enter gives row 10. In
  // the last case Ctrl-Right finds no further word and goes to the end of the 200 characters, on
  // row 12.
  const std::vector<EnterCase> cases = {
      {"", {10, 1}},
      {"abc", {10, 1}},
      {std::string(38, 'x'), {11, 1}},
      {std::string(40, 'x'), {11, 1}},
      {std::string(40, 'x') + "{Home}", {10, 1}},
      {std::string(200, 'x') + "{Home}{CtrlRight}", {13, 1}},
  };
  for (const EnterCase& c : cases) {
    EntrySession session;
    const EntryRun run = session.Read(9, 43, c.script + "\r");
    ASSERT_FALSE(run.end) << "keys \"" << c.script << "\"";
    EXPECT_EQ((Position{session.console.Row(), session.console.Column()}), c.after)
        << "keys \"" << c.script << "\"";
    // The entry hides its cursor before it acts on Enter, so none is left showing after the value
    // is returned.
    EXPECT_EQ(session.console.screen().cursor_shape, CursorShape::Hidden);
  }
}

TEST(ReadEntry, RefusalLayout) {
  EntrySession session;
  // Enter moves into row 10 without erasing it, and the refusal makes one more line end before its
  // message. This text must therefore survive between the entry and "Redo from start".
  session.Show(10, 1, "row 10 stays");
  // Insert mode is switched on in the first line only; the next lines must not inherit it. Each of
  // the three refused lines moves the entry on by three rows: from 9 to 12, 15 and 18.
  const EntryRun run = session.Read(9, 43, "{Ins}a,b\rc,d\r\"e\"f\rgood\r");
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.value, "good");
  const Screen& screen = session.console.screen();
  // Column 43 is index 42 of the row text; the fourth character checks that nothing follows "a,b".
  const std::vector<std::string> rows = {
      RowText(screen, 9).substr(42, 4),
      RowText(screen, 10),
      RowText(screen, 11),
      RowText(screen, 12),
      RowText(screen, 13),
      RowText(screen, 14),
      RowText(screen, 15),
      RowText(screen, 16),
      RowText(screen, 17),
      RowText(screen, 18),
      RowText(screen, 19),
  };
  const std::vector<std::string> expected = {
      "a,b ",
      Row("row 10 stays"),
      Row("Redo from start"),
      Row("c,d"),
      Row(""),
      Row("Redo from start"),
      Row("\"e\"f"),
      Row(""),
      Row("Redo from start"),
      Row("good"),
      Row(""),
  };
  EXPECT_EQ(rows, expected) << ScreenText(screen);
  // Each line typed again starts in column 1 with insert mode off.
  const std::vector<Screen> waits = KeyReadScreens(session.host);
  ASSERT_FALSE(waits.empty());
  // The last key read is the Enter after "good", four characters past column 1.
  EXPECT_EQ(waits.back().cursor_row, 18);
  EXPECT_EQ(waits.back().cursor_column, 5);
  // Counts the first key read of the lines on rows 12, 15 and 18. A block cursor there would mean
  // that insert mode had carried over, and the count would fall below 3.
  int underline_at_column_1 = 0;
  for (const Screen& wait : waits) {
    if (wait.cursor_column == 1 && wait.cursor_row != 9) {
      underline_at_column_1 += wait.cursor_shape == CursorShape::Underline ? 1 : 0;
    }
  }
  EXPECT_EQ(underline_at_column_1, 3);
  EXPECT_EQ(session.console.Row(), 19);
  EXPECT_EQ(session.console.Column(), 1);
}

// Row 24 is the last row that scrolls and row 25 stays in place. Enter reaches row 24, then the
// line end before the message, the one after it and the Enter after "c" scroll once each. Three
// scrolls bring "row 4" to row 1 and the first line from row 23 to row 20.
TEST(ReadEntry, RefusalsAtTheBottomScroll) {
  EntrySession session;
  session.Show(1, 1, "row 1");
  session.Show(2, 1, "row 2");
  session.Show(3, 1, "row 3");
  session.Show(4, 1, "row 4");
  session.Show(25, 1, "row 25");
  const EntryRun run = session.Read(23, 43, "a,b\rc\r");
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.value, "c");
  const Screen& screen = session.console.screen();
  EXPECT_EQ(RowText(screen, 1), Row("row 4")) << ScreenText(screen);
  EXPECT_EQ(TextAt(screen, 20, 43, 4), "a,b ") << ScreenText(screen);
  EXPECT_EQ(RowText(screen, 21), Row(""));
  EXPECT_EQ(RowText(screen, 22), Row("Redo from start"));
  EXPECT_EQ(RowText(screen, 23), Row("c"));
  EXPECT_EQ(RowText(screen, 24), Row(""));
  EXPECT_EQ(RowText(screen, 25), Row("row 25"));
}

TEST(ReadEntry, OutOfStringSpaceRefusesTheLine) {
  EntrySession session;
  int takes = 0;
  // Throws for the first line only. "first" holds nothing beyond its value, so the refusal can
  // come only from the exception.
  const EntryRun run = session.Read(9, 43, "first\rsecond\r", [&takes](std::string_view line) {
    if (++takes == 1) throw std::bad_alloc();
    return std::string(line);
  });
  ASSERT_FALSE(run.end);
  EXPECT_EQ(run.value, "second");
  const Screen& screen = session.console.screen();
  EXPECT_EQ(TextAt(screen, 9, 43, 6), "first ");
  // Row 10 stays blank because the handler makes its own line end before the words on row 11; the
  // usual refusal then adds another and puts its message on row 12.
  EXPECT_EQ(RowText(screen, 10), Row("")) << ScreenText(screen);
  EXPECT_EQ(RowText(screen, 11), Row(WordsOf(Failure::OutOfStringSpace)));
  EXPECT_EQ(RowText(screen, 12), Row("Redo from start"));
  EXPECT_EQ(RowText(screen, 13), Row("second"));
}

// The script ends in the break itself; the test adds two more keys behind it.
struct BreakCase {
  std::string name;
  std::string script;  // ends in the break
  int row;             // where the line began
  int column;
  std::vector<std::string> rows;  // rows `row` onwards after the end of the run
};

// The break writes "*Break*" after the whole text, wherever the cursor stood.
TEST(ReadEntry, BreakEndsTheRunAfterTheText) {
  const std::string row_of_38(38, 'b');
  // The lengths are chosen around column 80. After 31 letters the 7 characters of "*Break*" end
  // exactly there and no blank row may follow; after 33 only 5 fit, so "k*" wraps. A row filled by
  // 38 letters puts the whole word on the next row.
  const std::vector<BreakCase> cases = {
      {"Ctrl-C after three letters",
       "abc\x03",
       11,
       43,
       {Row(std::string(42, ' ') + "abc*Break*"), Row("Hit any key to return to system")}},
      {"Ctrl-Break with the cursor at the start",
       "abcdef{Home}{CtrlBreak}",
       11,
       43,
       {Row(std::string(42, ' ') + "abcdef*Break*"), Row("Hit any key to return to system")}},
      {"Ctrl-C in an empty line",
       "\x03",
       11,
       43,
       {Row(std::string(42, ' ') + "*Break*"), Row("Hit any key to return to system")}},
      {"a text that ends in column 80",
       row_of_38 + "{Home}\x03",
       11,
       43,
       {Row(std::string(42, ' ') + row_of_38), Row("*Break*"),
        Row("Hit any key to return to system")}},
      {"*Break* that ends in column 80",
       row_of_38.substr(0, 31) + "\x03",
       11,
       43,
       {Row(std::string(42, ' ') + row_of_38.substr(0, 31) + "*Break*"),
        Row("Hit any key to return to system")}},
      {"*Break* that column 80 cuts",
       row_of_38.substr(0, 33) + "\x03",
       11,
       43,
       {Row(std::string(42, ' ') + row_of_38.substr(0, 33) + "*Brea"), Row("k*"),
        Row("Hit any key to return to system")}},
  };
  // Typed ahead, a break behind letters is read while their batch is collected and must wait until
  // they are placed. Otherwise the loop reads it directly. Both ways have to give the same screen.
  for (const bool ahead : {false, true}) {
    for (const BreakCase& c : cases) {
      EntrySession session;
      session.host.TypeAhead(ahead);
      session.host.EndInputAfterScript();
      // The two z keys are still unread when the break ends the run.
      const EntryRun run = session.Read(c.row, c.column, c.script + "zz");
      const std::string where = c.name + (ahead ? " (typed ahead)" : "");
      ASSERT_TRUE(run.end) << where;
      EXPECT_EQ(run.end->kind, RunEnd::Kind::Break) << where;
      FinishRun(session.console, *run.end);
      // Both z keys are thrown away, so neither can answer "Hit any key to return to system".
      EXPECT_EQ(session.host.keys_discarded, 2) << where;
      const Screen& screen = session.console.screen();
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(RowText(screen, c.row + static_cast<int>(i)), c.rows[i]) << where << "\n"
                                                                           << ScreenText(screen);
      }
    }
  }
}

// Redirected input that ends during an entry: the cursor goes to the end of the text and
// the run ends with "Input past end of file"; one whose read fails, with "Device I/O
// error".
TEST(ReadEntry, EndOfInputEndsTheRun) {
  // The position is where the text ends, not where the keys left the cursor: "abcdef{Home}" still
  // expects column 43 + 6 = 49.
  struct EndCase {
    std::string script;
    Position end_of_text;
  };
  // "a,b" is refused first, so the input ends in the new, empty line at row 12, column 1. The 40
  // letters put two on row 10, which makes the end column 3.
  const std::vector<EndCase> cases = {
      {"", {9, 43}},
      {"abc", {9, 46}},
      {"abcdef{Home}", {9, 49}},
      {"a,b\r", {12, 1}},
      {std::string(40, 'e') + "{Home}", {10, 3}},
  };
  for (const bool failing : {false, true}) {
    for (const bool ahead : {false, true}) {
      for (const EndCase& c : cases) {
        EntrySession session;
        // When the end is met while a batch is collected, it is held back until the batch has been
        // placed. Without that the letters already read would be lost and the cursor would stop
        // short.
        session.host.TypeAhead(ahead);
        if (failing) {
          session.host.FailInputAfterScript();
        } else {
          session.host.EndInputAfterScript();
        }
        const EntryRun run = session.Read(9, 43, c.script);
        const std::string where = "keys \"" + c.script + "\"" + (ahead ? " typed ahead" : "") +
                                  (failing ? ", then a read error" : "");
        ASSERT_TRUE(run.end) << where;
        EXPECT_EQ(run.end->kind, RunEnd::Kind::Failure) << where;
        EXPECT_EQ(run.end->failure,
                  static_cast<int>(failing ? Failure::DeviceIoError : Failure::InputPastEndOfFile))
            << where;
        EXPECT_EQ((Position{session.console.Row(), session.console.Column()}), c.end_of_text)
            << where;
        // The run ends without Enter, so the entry has to hide the cursor on this path too.
        EXPECT_EQ(session.console.screen().cursor_shape, CursorShape::Hidden) << where;
      }
    }
  }
}

TEST(ReadEntry, FunctionKeyLine) {
  // Ten labels in cells of 8 columns, which fill the 80 columns of row 25.
  const std::string line =
      "1       2       3       4       5       6       7       8       9       10      ";
  ASSERT_EQ(line.size(), 80u);
  EntrySession session;
  session.Show(25, 1, "old row 25");
  // The literal is split because a hex escape takes as many hex digits as follow: "\x14c" would be
  // read as one escape. The key \x14 switches the line on in the middle of the text, and the value
  // must not show it.
  const EntryRun first = session.Read(9, 43,
                                      "ab\x14"
                                      "c\r");
  EXPECT_EQ(first.value, "abc");
  EXPECT_EQ(RowText(first.at_last_wait, 25), line);
  for (int column = 1; column <= kScreenColumns; ++column) {
    EXPECT_EQ(first.at_last_wait.At(25, column).colours, (ColourPair{1, 3})) << column;
  }
  EXPECT_EQ(first.at_last_wait.cursor_row, 9);
  // Three letters from column 43 give column 46: drawing row 25 must leave the cursor in the
  // entry.
  EXPECT_EQ(first.at_last_wait.cursor_column, 46);
  EXPECT_TRUE(session.console.FunctionKeyLine());

  // The line outlives its entry: a clear shows it again, and the next entry turns it off.
  session.console.Clear();
  EXPECT_EQ(RowText(session.console.screen(), 25), line);
  const EntryRun second = session.Read(10, 43, "{Ins}x\x14y\r");
  EXPECT_EQ(second.value, "xy");
  // Switching the line off leaves row 25 blank; "old row 25" does not come back.
  EXPECT_EQ(RowText(second.at_last_wait, 25), Row(""));
  // The block cursor shows that insert mode outlasts the toggle.
  EXPECT_EQ(second.at_last_wait.cursor_shape, CursorShape::Block);
  EXPECT_FALSE(session.console.FunctionKeyLine());
  EXPECT_EQ(first.bells + second.bells, 0);
}

// Text characters typed ahead are placed 16 at a time, each batch with one update.
TEST(ReadEntry, TypedAheadCharactersArePlacedInBatches) {
  EntrySession session;
  session.host.TypeAhead(true);
  const std::string typed = "abcdefghijklmnopqrstuvwxyz";
  const EntryRun run = session.Read(9, 43, typed + "\r");
  EXPECT_EQ(run.value, typed);
  const std::vector<Screen> waits = KeyReadScreens(session.host);
  // The Enter is read while the second batch is collected.
  ASSERT_EQ(waits.size(), typed.size() + 1);
  for (std::size_t k = 0; k < waits.size(); ++k) {
    // Reads 0 to 15 collect the first batch and see an empty field. From read 16 on its 16 letters
    // are visible, and the rest appear only after the last read.
    const std::size_t placed = k < 16 ? 0 : 16;
    EXPECT_EQ(TextAt(waits[k], 9, 43, 27), typed.substr(0, placed) + std::string(27 - placed, ' '))
        << "at read " << k;
  }
  EXPECT_EQ(TextAt(session.console.screen(), 9, 43, 27), typed + " ");
}

TEST(ReadEntry, ABatchPastTheLimitIsRefusedWhole) {
  EntrySession session;
  session.host.TypeAhead(true);
  // 250 letters make 15 full batches and one of 10. Without the gap after them that last batch
  // would take in the next letters, and a different group would meet the limit.
  for (const Key& key : KeyScript(std::string(250, 'a'))) session.host.Press(key);
  session.host.Gap();
  for (const Key& key : KeyScript("bcdefg")) session.host.Press(key);
  session.host.Gap();
  for (const Key& key : KeyScript("hijkl")) session.host.Press(key);
  session.host.Gap();
  const EntryRun run = session.Read(9, 43, "\r");
  // 250 + 6 = 256 is too long, so none of "bcdefg" is placed, not even the five that would fit.
  // 250 + 5 = 255 is accepted, which shows that the refused batch left the line usable.
  EXPECT_EQ(run.value, std::string(250, 'a') + "hijkl");
  EXPECT_EQ(run.bells, 1);
}

TEST(ReadEntry, OtherKeysEndABatch) {
  struct BatchCase {
    std::string script;
    std::string text;
    int bells;
  };
  // Right at the end of the text types a space and stays in the batch, so "{Ins}ab{Right}cd" is
  // placed as "ab cd" in one go; inside the text it only moves and ends the batch. Tab after "ab"
  // adds 8 - 2 = 6 spaces. Typing after Home replaces characters unless Ins came first. The \x1a
  // literal is split because "c" and "d" are hex digits.
  const std::vector<BatchCase> cases = {
      {"abc{Home}x", "xbc", 0},
      {"xyz{Home}{Ins}ab", "abxyz", 0},
      {"{Ins}ab{Right}cd", "ab cd", 0},
      {"xyz{Home}{Ins}ab{End}{Right}c", "abxyz c", 0},
      {"abc{Home}{Right}x", "axc", 0},
      {"ab\x1a"
       "cd",
       "abcd", 1},
      {"ab\tc", "ab      c", 0},
  };
  for (const BatchCase& c : cases) {
    EntrySession session;
    session.host.TypeAhead(true);
    const EntryRun run = session.Read(9, 43, c.script + "\r");
    EXPECT_EQ(run.value, c.text) << "keys \"" << c.script << "\"";
    EXPECT_EQ(run.bells, c.bells) << "keys \"" << c.script << "\"";
  }
}

TEST(ReadKey, GivesOneCharacterWithoutEcho) {
  struct AnswerCase {
    std::string key;  // KeyScript of one key
    char code;
  };
  // Control characters come back as their own codes, so \x03 is an answer here and not a break as
  // in an entry. Keys with a name but no character, Ctrl-Break among them, give code 0.
  const std::vector<AnswerCase> cases = {
      {"Y", 'Y'},         {"y", 'y'},        {"\r", 13},        {"\x1b", 27},
      {"\x03", 3},        {"\b", 8},         {"\t", 9},         {"\n", 10},
      {"\x1a", 26},       {"\x01", 1},       {"\xe9", '\xe9'},  {"\xff", '\xff'},
      {"{Up}", 0},        {"{Down}", 0},     {"{Left}", 0},     {"{Right}", 0},
      {"{Home}", 0},      {"{End}", 0},      {"{PgUp}", 0},     {"{PgDn}", 0},
      {"{Ins}", 0},       {"{Del}", 0},      {"{CtrlLeft}", 0}, {"{CtrlRight}", 0},
      {"{CtrlHome}", 0},  {"{CtrlEnd}", 0},  {"{CtrlPgUp}", 0}, {"{CtrlPgDn}", 0},
      {"{F1}", 0},        {"{F12}", 0},      {"{ShiftF3}", 0},  {"{CtrlF10}", 0},
      {"{AltF2}", 0},     {"{ShiftTab}", 0}, {"{Ctrl2}", 0},    {"{CtrlPrtSc}", 0},
      {"{AltQ}", 0},      {"{Alt7}", 0},     {"{Alt-}", 0},     {"{Alt=}", 0},
      {"{CtrlBreak}", 0},
  };
  for (const AnswerCase& c : cases) {
    EntrySession session;
    session.Show(20, 15, "prompt");
    session.console.Locate(21, 1);
    // The extra "z" must still be waiting afterwards, which proves that one read takes one key.
    for (const Key& key : KeyScript(c.key + "z")) session.host.Press(key);
    const Screen before = session.console.screen();
    // For code 0 the answer is a text of one zero character, not an empty one.
    EXPECT_EQ(ReadKey(session.console), std::string(1, c.code)) << "key " << c.key;
    // The whole screen is compared, so an echo anywhere or a moved cursor fails.
    EXPECT_EQ(session.console.screen(), before) << "key " << c.key;
    EXPECT_EQ(session.host.KeysLeft(), 1u) << "key " << c.key;
    for (const Screen& wait : KeyReadScreens(session.host)) {
      EXPECT_EQ(wait.cursor_shape, CursorShape::Hidden) << "key " << c.key;
    }
  }
}

// A key that gives no answer code is skipped and the read goes on, even for several in a row; the
// caller sees just the "n".
TEST(ReadKey, DropsKeysWithoutACharacterOrName) {
  for (const std::string keys :
       {"{Other}", "{Alt,}", "{Other}{Alt/}{Other}"}) {
    EntrySession session;
    for (const Key& key : KeyScript(keys + "n")) session.host.Press(key);
    EXPECT_EQ(ReadKey(session.console), "n") << "keys " << keys;
  }
}

// Unlike an entry, where the end of input is a failure, a single-key read ends the run normally.
// Only a read error is reported as one.
TEST(ReadKey, EndOfInputIsTheNormalEndAndAReadErrorAFailure) {
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "a read error" : "the end");
    EntrySession session;
    if (failing) {
      session.host.FailInputAfterScript();
    } else {
      session.host.EndInputAfterScript();
    }
    try {
      ReadKey(session.console);
      // Without this a plain return would pass, because the checks sit in the handler.
      ADD_FAILURE() << "ReadKey returned at the end of input";
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.kind, failing ? RunEnd::Kind::Failure : RunEnd::Kind::Normal);
      EXPECT_EQ(end.failure, failing ? static_cast<int>(Failure::DeviceIoError) : 0);
    }
  }
}

// Keys typed ahead wait across reads: an entry, then single-key answers.
TEST(ReadKey, KeysTypedAheadWaitForTheNextRead) {
  EntrySession session;
  session.host.TypeAhead(true);
  // Split so that the 7 is not taken as a further digit of the hex escape. The Enter is read while
  // "ab" is collected and used by that same entry, so the next read starts at "N".
  const EntryRun run = session.Read(9, 43,
                                    "ab\rN\x03"
                                    "7");
  EXPECT_EQ(run.value, "ab");
  EXPECT_EQ(ReadKey(session.console), "N");
  // After the entry has returned, \x03 is an ordinary answer again and the run goes on.
  EXPECT_EQ(ReadKey(session.console), "\x03");
  EXPECT_EQ(NumericValue(ReadKey(session.console)), 7);
  EXPECT_EQ(session.host.keys_discarded, 0);
}

TEST(NumericValue, DigitsAndEverythingElse) {
  // "/" and ":" are the codes just below "0" and just above "9". "\xb9" is the code of "9" with
  // the top bit set, so it catches a test that looks at the low seven bits only. The zero
  // character is built with a length, since a literal would end before it.
  const std::vector<std::pair<std::string, int>> cases = {
      {"0", 0},    {"1", 1}, {"5", 5}, {"8", 8},
      {"9", 9},    {"a", 0}, {"Z", 0}, {" ", 0},
      {"%", 0},    {"&", 0}, {".", 0}, {"+", 0},
      {"-", 0},    {"/", 0}, {":", 0}, {std::string(1, '\0'), 0},
      {"\xb9", 0},
  };
  for (const auto& [answer, value] : cases) {
    EXPECT_EQ(NumericValue(answer), value) << "answer \"" << answer << "\"";
  }
}

TEST(SameText, ComparesByteForByte) {
  struct SameCase {
    std::string a;
    std::string b;
    bool same;
  };
  // Length counts: a trailing space makes "N " different, and a single zero character differs from
  // an empty text, which a comparison that stops at zero would miss. "\xe9" and "\xc9" differ in
  // one bit, as "y" and "Y" do, and are not folded together.
  const std::vector<SameCase> cases = {
      {"Y", "Y", true},
      {"Y", "y", false},
      {"", "", true},
      {"", " ", false},
      {"N", "N ", false},
      {" N", "N", false},
      {"abc", "abd", false},
      {std::string(1, '\0'), "", false},
      {std::string(1, '\0'), std::string(1, '\0'), true},
      {"\xe9", "\xc9", false},
  };
  for (const SameCase& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << "\"" << c.a << "\" and \"" << c.b << "\"";
    // Compared again with the sides swapped, so a check that looks only as far as the first text
    // cannot pass.
    EXPECT_EQ(SameText(c.b, c.a), c.same) << "\"" << c.b << "\" and \"" << c.a << "\"";
  }
}

}  // namespace
}  // namespace dornake
