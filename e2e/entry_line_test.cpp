/*
 * Drives the setup program through a terminal session and checks how the first setting's entry
 * line reacts to editing keys. Each case starts from a fresh folder and a fresh run, types its
 * keys step by step and waits for the screen to match before the next step, so cursor, insert mode
 * and bell count carry over within a case. The run is then led through the confirm and manual
 * prompts to its end, because the saved file is compared only after the program has exited.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

// Bytes an xterm sends for the PC's editing keys.
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kEnd = "\x1b[F";
constexpr std::string_view kIns = "\x1b[2~";
constexpr std::string_view kDel = "\x1b[3~";
constexpr std::string_view kPgDn = "\x1b[6~";
constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
constexpr std::string_view kCtrlRight = "\x1b[1;5C";
constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
constexpr std::string_view kF1 = "\x1bOP";
constexpr std::string_view kBackspace = "\x7f";
// This byte also begins the longer sequences above. The case that uses it ends a step with it and
// types Q only after the erased line has shown, so the two never arrive together as one sequence.
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kCtrlT = "\x14";

// Ten fields of eight columns fill the 80 columns of row 25, so the comparison covers the whole
// row.
const std::string kFunctionKeyLine =
    "1       2       3       4       5       6       7       8       9       10      ";

// What the terminal must show once the keys are handled. The state builds on the earlier steps of
// the same case.
struct Step {
  std::string keys;
  std::string shown;  // row 9 from column 43, where the old value "Dornake Lawn ..." stood
  int cursor_column;  // on row 9
  TerminalCursorShape shape;
  int bells;           // since the start, the form's one included
  std::string row_25;  // empty: blank
};

// The saved value can be shorter than the text on the row: typing "ab" over "Dornake" leaves
// "rnake" visible, yet only "ab" is saved.
struct EditCase {
  std::string name;
  std::vector<Step> steps;
  std::string saved;  // setting 1 after the run
};

std::string Keys(std::initializer_list<std::string_view> parts) {
  std::string keys;
  for (std::string_view part : parts) keys += part;
  return keys;
}

// The entry line of setting 1 edited with the keys as a terminal sends them, step by
// step, and the value it gave saved with the other seven as loaded.
TEST(EntryLineTest, EditingKeysAsATerminalSendsThem) {
  constexpr auto kOver = TerminalCursorShape::Underline;
  constexpr auto kInsert = TerminalCursorShape::Block;
  // Columns count from 43. "abc" leaves the cursor in 46 and two Lefts bring it to 44; X inserted
  // there pushes "bc" one cell right over the old "n", giving "aXbcake" with the cursor in 45.
  const std::vector<EditCase> cases = {
      {"overwrite, then insert",
       {{Keys({"abc", kLeft, kLeft}), "abcnake ", 44, kOver, 1, ""},
        {Keys({kIns, "X"}), "aXbcake ", 45, kInsert, 1, ""}},
       "aXbc"},
      {"word moves and Del",
       {{Keys({"one two", kCtrlLeft}), "one two L", 47, kOver, 1, ""},
        {std::string(kDel), "one wo  L", 47, kOver, 1, ""},
        {Keys({kHome, "N"}), "Nne wo  L", 44, kOver, 1, ""},
        {std::string(kCtrlRight), "Nne wo  L", 47, kOver, 1, ""}},
       "Nne wo"},
      {"Ctrl-End, End and Backspace",
       {{Keys({"abcdef", kLeft, kLeft, kLeft}), "abcdefe ", 46, kOver, 1, ""},
        {std::string(kCtrlEnd), "abc   e ", 46, kOver, 1, ""},
        {Keys({kEnd, kBackspace}), "ab    e ", 45, kOver, 1, ""}},
       "ab"},
      {"Esc erases the line",
       {{Keys({"xyz", kEsc}), "   nake ", 43, kOver, 1, ""}, {"Q", "Q  nake ", 44, kOver, 1, ""}},
       "Q"},
      {"Up and PgDn ring, F1 is silent",
       {{Keys({"ab", kUp, kF1, kPgDn}), "abrnake ", 45, kOver, 3, ""}},
       "ab"},
      {"the function-key line",
       {{Keys({"a", kCtrlT}), "aornake ", 44, kOver, 1, kFunctionKeyLine},
        {Keys({kIns, kCtrlT}), "aornake ", 44, kInsert, 1, ""}},
       "a"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    PtySession run(SetupSession(folder));
    // Setting 8 stands on the last row of values, so seeing it along with the awaited entry means
    // the form is drawn before a key is sent.
    ASSERT_TRUE(ScreenReaches(run, TextAt(16, 43, kFixtureSettings[7]) && EntryAwaited(1)));
    for (const Step& step : c.steps) {
      SCOPED_TRACE("keys " + ::testing::PrintToString(step.keys));
      run.Type(step.keys);
      // Padding to 80 blanks makes an empty row_25 a real check that the function-key line is
      // gone.
      std::string row_25 = step.row_25;
      row_25.resize(80, ' ');
      // The bells are awaited as a minimum here and compared exactly below, so a surplus bell
      // fails with a screen dump instead of running into the time-out.
      ASSERT_TRUE(ScreenReaches(run, TextAt(SettingRow(1), kValueColumn, step.shown) &&
                                         CursorAt(SettingRow(1), step.cursor_column) &&
                                         CursorVisible(true) && BellsAtLeast(step.bells) &&
                                         TextAt(25, 1, row_25)));
      const ScreenSnapshot screen = run.Screen();
      EXPECT_EQ(screen.cursor_shape, step.shape) << screen.Dump();
      EXPECT_EQ(screen.bells, step.bells) << screen.Dump();
    }
    // The first Return ends the edited entry and the other seven keep settings 2 to 8 as loaded.
    run.Type("\r\r\r\r\r\r\r\r");
    ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
    run.Type("y");
    ASSERT_TRUE(ScreenReaches(run, PromptAwaited(25, kManualPrompt)));
    run.Type("n");
    ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
    SettingTexts saved = kFixtureSettings;
    saved[0] = c.saved;
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));
  }
}

// Characters typed faster than the screen is written all arrive, in order.
TEST(EntryLineTest, KeysTypedAheadAreAllTaken) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  const std::string typed = "The quick brown fox jumps over the lazy dog twice over";
  // The 54 characters, eight Returns and the confirming y go out in one write, with no wait for
  // the screen between them. The text is longer than the 38 cells left from column 43 to column
  // 80.
  run.Type(typed + "\r\r\r\r\r\r\r\ry");
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(25, kManualPrompt)));
  run.Type("n");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
  SettingTexts saved = kFixtureSettings;
  saved[0] = typed;
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));
}

}  // namespace
}  // namespace dornake::e2e
