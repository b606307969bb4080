/*
 * Checks the entry line's key table through its effects: each case plays a key script into a fresh
 * session up to Enter, then compares the text, the cursor's cell and shape, and the number of
 * bells. CheckKeyCases does the playing, by default once with the keys arriving singly and once
 * with them typed ahead. The tests supply the tables, grouped by kind of key.
 */
#include "setup/entry/entry_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/testing/entry_session.h"

namespace dornake {
namespace {

using testing::CellAfter;
using testing::EntryRun;
using testing::EntrySession;

constexpr int kRow = 9;
// From column 43 the first row holds 38 characters, so longer lines wrap. Index 255 falls on row
// 12, column 58 (42 + 255 = 297, which is 3 * 80 + 57), still above the rows where the screen
// scrolls.
constexpr int kColumn = 43;

struct KeyCase {
  std::string script;  // the keys before Enter (KeyScript)
  std::string text;    // the typed line
  int cursor;          // its cursor index before Enter
  // Read from the cursor's shape at the last wait, before Enter is handled, because Enter itself
  // switches insert mode off.
  bool insert;
  int bells;
};

// Keys of the entry line typed one at a time and then all typed ahead: placing the
// waiting text characters in batches must not change what the keys do.
void CheckKeyCases(const std::vector<KeyCase>& cases,
                   std::initializer_list<bool> typed_ahead = {false, true}) {
  for (const bool ahead : typed_ahead) {
    for (const KeyCase& c : cases) {
      // A new session for each case, so text, insert mode and bells cannot carry over.
      EntrySession session;
      session.host.TypeAhead(ahead);
      const EntryRun run = session.ReadUntilEnter(kRow, kColumn, c.script);
      const std::string where = "keys \"" + c.script + "\"" + (ahead ? " typed ahead" : "");
      // On failure this leaves only the helper, skipping its remaining cases; the calling test
      // continues.
      ASSERT_FALSE(run.end) << where;
      EXPECT_EQ(run.value, c.text) << where;
      const Position cell = CellAfter(kRow, kColumn, c.cursor);
      EXPECT_EQ(run.at_last_wait.cursor_row, cell.row) << where;
      EXPECT_EQ(run.at_last_wait.cursor_column, cell.column) << where;
      EXPECT_EQ(run.at_last_wait.cursor_shape,
                c.insert ? CursorShape::Block : CursorShape::Underline)
          << where;
      EXPECT_EQ(run.bells, c.bells) << where;
    }
  }
}

TEST(EntryKeys, TypeOverwriteAndInsert) {
  // Moving the cursor ends insert mode. In "abc{Home}{Ins}X{Left}Y" the X is inserted to give
  // "Xabc", Left switches to overwriting, and Y replaces the X. Ctrl-R (\x12) must act as Ins
  // does.
  CheckKeyCases({
      {"", "", 0, false, 0},
      {"abc", "abc", 3, false, 0},
      {"abc{Left}{Left}X", "aXc", 2, false, 0},
      {"abc{Home}XY", "XYc", 2, false, 0},
      {"abc{Home}XYZW", "XYZW", 4, false, 0},
      {"abc{Home}{Ins}XY", "XYabc", 2, true, 0},
      {"abc{Home}\x12XY", "XYabc", 2, true, 0},
      {"abc{Home}{Ins}{Ins}XY", "XYc", 2, false, 0},
      {"abc{Home}{Ins}X{Left}Y", "Yabc", 1, false, 0},
      // Control codes among the text characters are typed, not acted on.
      {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19", "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19", 10,
       false, 0},
      {" ~\x7f\x80\xff", " ~\x7f\x80\xff", 5, false, 0},
  });
}

TEST(EntryKeys, DeletingKeys) {
  // Backspace at the start deletes the character under the cursor, so "abc{Home}\b" leaves "bc".
  // Backspace and Del keep insert mode, while the erasing keys end it even when there is nothing
  // to erase, as in "abc{Ins}{CtrlEnd}". The literal is split after \x1b because c and d are hex
  // digits and would join the escape.
  CheckKeyCases({
      {"abc\b", "ab", 2, false, 0},
      {"abc{Left}\b", "ac", 1, false, 0},
      {"abc{Home}\b", "bc", 0, false, 0},
      {"\b", "", 0, false, 0},
      {"abc{Left}{Ins}\b", "ac", 1, true, 0},
      {"abc{Home}{Del}", "bc", 0, false, 0},
      {"abc{Left}{Del}", "ab", 2, false, 0},
      {"abc{Del}", "abc", 3, false, 0},
      {"{Ins}abc{Home}{Ins}{Del}", "bc", 0, true, 0},
      {"abc\x1b", "", 0, false, 0},
      {"abc\x15", "", 0, false, 0},
      {"{Ins}ab\x1b"
       "cd",
       "cd", 2, false, 0},
      {"abcdef{Home}{Right}{Right}{CtrlEnd}", "ab", 2, false, 0},
      {"abcdef{Left}{Left}\x05", "abcd", 4, false, 0},
      {"abc{Ins}{CtrlEnd}", "abc", 3, false, 0},
  });
}

TEST(EntryKeys, CursorMoves) {
  // Right at the end of the text types a blank and so lengthens the line, while Left at the start
  // does nothing and rings no bell. Ctrl-Enter (\n) leaves the text alone but still ends insert
  // mode.
  CheckKeyCases({
      {"{Left}", "", 0, false, 0},
      {"a{Home}{Left}", "a", 0, false, 0},
      {"ab\x1dX", "aX", 2, false, 0},
      {"ab{Home}{Right}", "ab", 1, false, 0},
      {"ab{Right}", "ab ", 3, false, 0},
      {"ab\x1c", "ab ", 3, false, 0},
      {"{Right}{Right}", "  ", 2, false, 0},
      {"{Ins}ab{Right}", "ab ", 3, false, 0},
      {"abc{Home}{End}X", "abcX", 4, false, 0},
      // Ctrl-K and Ctrl-N are Home and End, with text after the cursor to show it.
      {"abc\x0bX", "Xbc", 1, false, 0},
      {"abc{Left}{Ins}\x0bX", "Xbc", 1, false, 0},
      {"abc{Home}\x0eX", "abcX", 4, false, 0},
      {"abc\x0b\x0eX", "abcX", 4, false, 0},
      {"{Ins}abc{Home}", "abc", 0, false, 0},
      {"{Ins}abc{End}", "abc", 3, false, 0},
      {"{Ins}abc\n", "abc", 3, false, 0},
      {"ab\n"
       "c",
       "abc", 3, false, 0},
  });
}

TEST(EntryKeys, WordMoves) {
  // Only ASCII letters and digits make a word, so in "a.b-c9" the last word starts at index 4.
  // Moving right skips the rest of the word and then the gap: in "one two  " the cursor goes 0, 4,
  // 9, stopping at the end of the text when no word follows.
  CheckKeyCases({
      {"one two three{CtrlLeft}", "one two three", 8, false, 0},
      {"one two three{CtrlLeft}{CtrlLeft}", "one two three", 4, false, 0},
      {"one two three{CtrlLeft}{CtrlLeft}{CtrlLeft}{CtrlLeft}", "one two three", 0, false, 0},
      {"one two{Left}{CtrlLeft}", "one two", 4, false, 0},
      {"one  two  {CtrlLeft}", "one  two  ", 5, false, 0},
      {"  one{Home}{Right}{CtrlLeft}", "  one", 0, false, 0},
      {"a.b-c9{CtrlLeft}", "a.b-c9", 4, false, 0},
      {"one two\x02", "one two", 4, false, 0},
      {"one two three{Home}{CtrlRight}", "one two three", 4, false, 0},
      {"one two three{Home}{CtrlRight}{CtrlRight}", "one two three", 8, false, 0},
      {"one two three{Home}{CtrlRight}{CtrlRight}{CtrlRight}", "one two three", 13, false, 0},
      {"one two  {Home}{CtrlRight}{CtrlRight}", "one two  ", 9, false, 0},
      {"  one{Home}{CtrlRight}", "  one", 2, false, 0},
      {"ab;cd{Home}\x06", "ab;cd", 3, false, 0},
      {"{Ins}one two{CtrlLeft}", "one two", 4, false, 0},
      {"{Ins}one two{Home}{Ins}{CtrlRight}", "one two", 4, false, 0},
  });
}

TEST(EntryKeys, Tab) {
  // Tab stops are every 8 characters of the text, not of the screen row. Tab types blanks up to
  // the next stop, so it overwrites or inserts as typing does: at index 2 in insert mode it puts 6
  // blanks before the "c".
  CheckKeyCases({
      {"\t", "        ", 8, false, 0},
      {"abc\t", "abc     ", 8, false, 0},
      {"abcdefgh\t", "abcdefgh        ", 16, false, 0},
      {"abcdefg\tx", "abcdefg x", 9, false, 0},
      {"abcdefghij{Home}\t", "        ij", 8, false, 0},
      {"ab{Home}{Ins}\t", "        ab", 8, true, 0},
      {"abc{Left}{Ins}\t", "ab      c", 8, true, 0},
  });
}

TEST(EntryKeys, BellAndSilentKeys) {
  // The cursor waits between two characters with insert mode on, so a key that wrongly typed,
  // moved or switched insert mode off would show.
  std::vector<KeyCase> cases;
  for (const char* key :
       {"{Up}", "{Down}", "{CtrlHome}", "\x07", "\x0c", "\x1e", "\x1f", "{CtrlPgDn}", "{PgUp}",
        "{PgDn}", "{CtrlPgUp}", "{ShiftTab}", "{CtrlPrtSc}", "{Ctrl2}", "{AltA}", "{Altz}",
        "{Alt1}", "{Alt-}", "{Alt=}", "{ShiftF1}", "{CtrlF5}", "{AltF12}",
        // A saved byte 26 would end the file's data: refused.
        "\x1a"}) {
    cases.push_back({std::string("ab{Left}{Ins}") + key, "ab", 1, true, 1});
  }
  // Function keys without a modifier are silent, whereas those with Shift, Ctrl or Alt are in the
  // list above and ring once.
  for (const char* key : {"{F1}", "{F2}", "{F10}", "{F11}", "{F12}", "{Other}", "{Alt,}"}) {
    cases.push_back({std::string("ab{Left}{Ins}") + key, "ab", 1, true, 0});
  }
  // The zero is added as a char because inside a literal it would end the script. The x after it
  // proves that input goes on.
  cases.push_back({std::string("ab{Left}{Ins}") + '\0' + "x", "axb", 2, true, 0});
  cases.push_back({"ab{Left}{Ins}\x14\x14x", "axb", 2, true, 0});
  CheckKeyCases(cases);
}

TEST(EntryKeys, TheLimitOf255Characters) {
  const std::string full(255, 'a');
  // A key that would pass the limit is refused whole: at 249 a tab needs 7 blanks, which would
  // make 256, so none is typed and the bell rings once. At 247 it needs one and fits. Overwriting
  // inside a full line adds no length and is still taken. These cases run only with keys arriving
  // singly.
  CheckKeyCases(
      {
          {full + "x", full, 255, false, 1},
          {full + "{Right}", full, 255, false, 1},
          {full + "\t", full, 255, false, 1},
          {std::string(249, 'a') + "\t", std::string(249, 'a'), 249, false, 1},
          {std::string(247, 'a') + "\t", std::string(248, 'a').replace(247, 1, " "), 248, false, 0},
          {full + "{Home}{Ins}x", full, 0, true, 1},
          {full + "{Home}{Ins}\t", full, 0, true, 1},
          // Characters typed over existing ones are still taken.
          {full + "{Home}xy", "xy" + std::string(253, 'a'), 2, false, 0},
          {full + "{Home}\t", std::string(8, ' ') + std::string(247, 'a'), 8, false, 0},
          {full + "{Left}x", std::string(254, 'a') + "x", 255, false, 0},
          {full + "{Left}xy", std::string(254, 'a') + "x", 255, false, 1},
      },
      {false});
}

}  // namespace
}  // namespace dornake
