/*
 * Runs the setup program in a terminal session and follows a run to its end: a normal finish, a
 * failure report or a break. A test prepares a temporary folder, starts a PtySession on it, types
 * keys and compares the screen, the bell count, the exit status and DORNAKE.CFG with what it
 * expects. The program runs beside the test, so ScreenReaches has to see a prompt or a text before
 * the screen is read or the next step relies on it. Expected screens are built as snapshots, from
 * ExpectedForm or a filled blank, and a correct screen gives an empty string from Differences.
 */
#include <gtest/gtest.h>

#include <regex>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/terminal_settings.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

// The two blanks before "at" belong to the text, and the blank at the end lets an address be
// appended directly.
const std::string kReportTail = " in module DRN3SET  at address ";

// A full 25 by 80 screen, so that text left anywhere by the form shows up as a difference.
ScreenSnapshot WhiteOnBlackClear() {
  ScreenSnapshot clear(25, 80);
  clear.Fill(kEndForeground, kEndBackground);
  return clear;
}

TEST(RunTest, AWholeRunChangesOneSettingSavesAndClearsInWhiteOnBlack) {
  testing::TempDirectory folder;
  // The ninth line follows the eight settings; the comparisons with ConfigBytes(changed) further
  // down fail if a save carries it over.
  folder.Write("DORNAKE.CFG", ConfigBytes(kFixtureSettings) + "a ninth line is never kept\r\n");
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));

  run.Type(std::string(8, '\r'));  // every setting kept as loaded
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  ScreenSnapshot expected = ExpectedForm(kFixtureSettings);
  expected.Put(kPromptRow, 15, kConfirmPrompt, kFormForeground, kFormBackground);
  EXPECT_EQ(Differences(expected, run.Screen()), "") << run.Screen().Dump();
  // Bells are counted from the start of the run: 2 at the first confirmation, still 2 at the
  // number prompt, 3 when the confirmation returns, 4 at the manual offer.
  EXPECT_EQ(run.Screen().bells, 2);

  run.Type("n");
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(30, kNumberPrompt)));
  // 48 columns from column 15: 15 blanks up to column 29, where the confirmation began, then the
  // prompt from column 30, then 9 blanks up to column 62. Remains of the longer question would
  // show here.
  EXPECT_EQ(run.Screen().TextAt(kPromptRow, 15, 48),
            std::string(15, ' ') + std::string(kNumberPrompt) + std::string(9, ' '));
  EXPECT_EQ(run.Screen().bells, 2);

  // The digit is enough, no Enter follows it.
  run.Type("3");
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(3)));
  // The old value is wiped before the new one is typed, so a shorter text leaves no tail of it.
  EXPECT_EQ(run.Screen().TextAt(SettingRow(3), kValueColumn, 38), std::string(38, ' '))
      << run.Screen().Dump();

  run.Type("Sarasota\r");
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt) && BellsAtLeast(3)));
  // The texts count from 0, the form from 1: index 2 is setting 3.
  SettingTexts changed = kFixtureSettings;
  changed[2] = "Sarasota";
  expected = ExpectedForm(changed);
  expected.Put(kPromptRow, 15, kConfirmPrompt, kFormForeground,
               kFormBackground);  // covers the number prompt
  EXPECT_EQ(Differences(expected, run.Screen()), "") << run.Screen().Dump();
  // Read while the confirmation still waits, so a save made too early, on leaving the entry, is
  // caught.
  EXPECT_EQ(folder.Read("DORNAKE.CFG").find("Sarasota"), std::string::npos)
      << "saved before the answer Y";

  run.Type("y");
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(25, kManualPrompt) && BellsAtLeast(4)));
  // The 10 blanks are columns 15 to 24, where the confirmation stood; the offer starts at column
  // 25.
  EXPECT_EQ(run.Screen().TextAt(kPromptRow, 15, 52),
            std::string(10, ' ') + std::string(kManualPrompt))
      << run.Screen().Dump();
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(changed)) << "saved before the offer";

  run.Type("n");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
  const ScreenSnapshot end = run.Screen();
  EXPECT_EQ(Differences(WhiteOnBlackClear(), end), "") << end.Dump();
  EXPECT_EQ(end.cursor, (ScreenPosition{1, 1}));
  EXPECT_EQ(end.bells, 4);
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(changed));
}

TEST(RunTest, TheFinalClearShowsTheFunctionKeyLineSwitchedOnInAnEntry) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  ScreenSnapshot clear = WhiteOnBlackClear();
  // Key labels stand 8 columns apart: key 1 at column 1, key 2 at column 9, key 9 at column 65.
  // The "10" follows at column 73.
  for (int key = 1; key <= 9; ++key) clear.Put(25, 1 + (key - 1) * 8, std::to_string(key));
  clear.Put(25, 73, "10");
  run.Type("\x14");  // Ctrl-T
  // Waiting for entry 1 as well shows that Ctrl-T left the entry open. The row's text is matched
  // here; its colours, still the form's, are checked at column 9, the label of key 2.
  ASSERT_TRUE(ScreenReaches(run, TextAt(25, 1, clear.RowText(25)) && EntryAwaited(1)));
  EXPECT_EQ(run.Screen().At(25, 9).foreground, kFormForeground);
  EXPECT_EQ(run.Screen().At(25, 9).background, kFormBackground);

  // Typed ahead in one go: eight Enters keep the settings, "y" confirms and "n" declines the
  // manual.
  run.Type(std::string(8, '\r') + "yn");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
  EXPECT_EQ(Differences(clear, run.Screen()), "") << run.Screen().Dump();
}

TEST(RunTest, KeysThatAreNoAnswerAskAgainWithOneBeepEach) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type(std::string(8, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt) && BellsAtLeast(2)));
  int bells = 2;
  // Ctrl-C is a key like any other outside an entry line; so are Enter, Esc, F1 and Up.
  for (const std::string key : {"\x03", "\r", "\x1b", "\x1bOP", "\x1b[A", "Q"}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    run.Type(key);
    ++bells;
    // The same prompt is already there from the previous round, so the prompt alone would be
    // satisfied at once; the higher bell count tells that the key was taken.
    ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt) && BellsAtLeast(bells)));
    // Up arrives as three bytes; read as three separate keys it would beep more than once.
    EXPECT_EQ(run.Screen().bells, bells) << "one key, one new cycle, one beep";
    // A failed EXPECT does not stop the loop, so counting goes on from the real number and one
    // wrong key does not fail the ones after it.
    bells = run.Screen().bells;
  }
  run.Type("y");
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(25, kManualPrompt)));
  EXPECT_EQ(run.Screen().bells, bells + 1);
  run.Type("N");
  EXPECT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
}

TEST(RunTest, AMissingConfigurationIsReportedOnTheCyanScreen) {
  testing::TempDirectory folder;
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, TextAt(4, 1, std::string(kHitAnyKey))));

  const ScreenSnapshot screen = run.Screen();
  const std::string report = screen.RowText(2);
  std::smatch address;
  // The address is not fixed, so only its form is checked, and it is captured for the expected
  // screen. The match covers the whole row, hence the blanks allowed at the end.
  ASSERT_TRUE(
      std::regex_match(report, address,
                       std::regex(WordsOf(Failure::FileNotFound) + " in module DRN3SET  at address "
                                                                   "([0-9A-F]{4}:[0-9A-F]{4}) *")))
      << screen.Dump();
  ScreenSnapshot expected(25, 80);
  expected.Fill(kClearForeground, kFormBackground);
  expected.Put(2, 1, WordsOf(Failure::FileNotFound) + kReportTail + address[1].str());
  expected.Put(4, 1, kHitAnyKey);
  EXPECT_EQ(Differences(expected, screen), "") << screen.Dump();
  EXPECT_EQ(screen.bells, 0);
  EXPECT_FALSE(folder.Exists("DORNAKE.CFG"));

  // An empty result means the program was still running after 200 ms.
  EXPECT_EQ(run.WaitExit(std::chrono::milliseconds(200)), std::nullopt)
      << "ended without waiting for a key";
  ASSERT_EQ(PressUntilExit(run), ExitStatus::Exited(1)) << run.Screen().Dump();
  EXPECT_EQ(Differences(expected, run.Screen()), "") << "the screen stays cyan\n"
                                                     << run.Screen().Dump();
  EXPECT_FALSE(folder.Exists("DORNAKE.CFG"));
}

TEST(RunTest, CtrlCInAnEntryBreaksTheRunAndLeavesTheFileAlone) {
  testing::TempDirectory folder;
  const std::string config = TestData("DORNAKE.CFG");
  folder.Write("DORNAKE.CFG", config);
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type("\r\r");
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(3)));
  run.Type("abc");
  // The cursor three columns into the value shows that all three letters were taken before Ctrl-C
  // is sent.
  ASSERT_TRUE(ScreenReaches(run, TextAt(SettingRow(3), kValueColumn, "abc") &&
                                     CursorAt(SettingRow(3), kValueColumn + 3)));
  run.Type("\x03");
  ASSERT_TRUE(ScreenReaches(run, TextAt(12, 1, std::string(kHitAnyKey))));

  // "*Break*" follows the letters; both lines keep the colours of the cells they cover.
  ScreenSnapshot expected = ExpectedForm(kFixtureSettings);
  expected.Put(SettingRow(3), kValueColumn, "abc*Break*");
  expected.Put(12, 1, kHitAnyKey);
  EXPECT_EQ(Differences(expected, run.Screen()), "") << run.Screen().Dump();

  // 130 is the shell's convention for a run ended by Ctrl-C: 128 plus 2, the number of SIGINT.
  ASSERT_EQ(PressUntilExit(run), ExitStatus::Exited(130)) << run.Screen().Dump();
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
}

// The report stays readable whole, its lines broken between words; once the terminal is
// handed back, standard error says what was wrong with it.
TEST(RunTest, ATerminalNarrowerThan80ColumnsFailsWithIllegalFunctionCall) {
  for (const int columns : {60, 40}) {
    SCOPED_TRACE(::testing::Message() << columns << " columns");
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    SessionOptions options = SetupSession(folder);
    options.size = {25, columns};
    PtySession run(options);
    // Looked for anywhere, since its row depends on how many lines the report was broken into.
    ASSERT_TRUE(ScreenReaches(run, ScreenContains(std::string(kHitAnyKey))));
    // Read as words across the rows: a break between words takes the blanks with it.
    std::string words;
    for (int row = 1; row <= run.Screen().rows(); ++row) words += run.Screen().RowText(row) + " ";
    EXPECT_TRUE(std::regex_search(words, std::regex(WordsOf(Failure::IllegalFunctionCall) +
                                                    " in module DRN3SET +"
                                                    "at address +[0-9A-F]{4}:[0-9A-F]{4}")))
        << run.Screen().Dump();
    EXPECT_FALSE(run.Screen().Contains(std::string(kBanner))) << "the form must not be drawn";
    // The tail up to "address" takes 30 columns, a blank and the address 10 more. At 60 columns
    // that leaves 20 for the error's words; with longer ones the address moves whole to row 3.
    if (columns == 60) {
      const std::string first =
          WordsOf(Failure::IllegalFunctionCall) + " in module DRN3SET  at address";
      EXPECT_EQ(run.Screen().RowText(2), first + std::string(60 - first.size(), ' '))
          << run.Screen().Dump();
      EXPECT_TRUE(
          std::regex_match(run.Screen().RowText(3), std::regex("[0-9A-F]{4}:[0-9A-F]{4} *")))
          << run.Screen().Dump();
    }
    EXPECT_FALSE(run.Screen().Contains("dornake-setup:")) << "not before the hand-back";
    ASSERT_EQ(PressUntilExit(run), ExitStatus::Exited(1)) << run.Screen().Dump();
    // The message is longer than a row of either width, so it is searched for in the flowed text
    // and not in a single row.
    EXPECT_TRUE(
        run.Screen().Flowed().find("dornake-setup: the window is " + std::to_string(columns) +
                                   " columns by 25 rows and did not grow when asked; the form "
                                   "needs 80 by 24: make the window larger") != std::string::npos)
        << run.Screen().Dump();
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
  }
}

// A terminal that can't place the cursor as the form does can't show it: the report on a
// terminal left in its own mode, then on standard error what TERM lacks.
TEST(RunTest, ATerminalWithoutCursorAddressingFailsAtOnceAndIsLeftUntouched) {
  struct Case {
    const char* term;
    const char* lacks;
  };
  const Case cases[] = {
      {"dumb", "can't place the cursor anywhere on the screen"},
      {"vt52", "places the cursor in a way other than ANSI terminals do (ESC [ row ; column H)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    SessionOptions options = SetupSession(folder);
    // The inherited entry goes first, so that the environment holds one TERM and there is no doubt
    // which one counts.
    std::erase_if(options.environment,
                  [](const std::string& entry) { return entry.starts_with("TERM="); });
    options.environment.push_back(std::string("TERM=") + c.term);
    PtySession run(options);
    // No key is typed: unlike the other failures here, this one ends without waiting for one.
    ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(1)));
    EXPECT_TRUE(std::regex_match(
        run.Screen().RowText(2),
        std::regex(WordsOf(Failure::IllegalFunctionCall) + " in module DRN3SET  at address "
                                                           "[0-9A-F]{4}:[0-9A-F]{4} *")))
        << run.Screen().Dump();
    EXPECT_TRUE(run.Screen().Flowed().find(std::string("dornake-setup: TERM=") + c.term + " " +
                                           c.lacks +
                                           ", and the form needs that: set TERM to the name of "
                                           "your terminal") != std::string::npos)
        << run.Screen().Dump();
    // Not even a clear or a colour change may be sent, so the whole transcript is searched and not
    // just the final screen.
    EXPECT_EQ(run.Transcript().find('\x1b'), std::string::npos) << "no escape sequence is sent";
    EXPECT_EQ(testing::SettingsDifference(run.InitialSettings(), run.Settings()), "");
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
  }
}

TEST(RunTest, ANarrowTerminalThatObeysIsWidenedAndGivenBackItsSize) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  SessionOptions options = SetupSession(folder);
  options.size = {25, 60};
  // This is what sets the run apart from the narrow ones that fail: here the terminal carries out
  // the request to grow.
  options.obey_resize_requests = true;
  PtySession run(options);
  ASSERT_TRUE(ScreenReaches(run, TextAt(16, 43, kFixtureSettings[7]) && EntryAwaited(1)));
  EXPECT_EQ(Differences(ExpectedForm(kFixtureSettings), run.Screen()), "") << run.Screen().Dump();
  run.Type(std::string(8, '\r') + "yn");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
  // Checked after the exit, as the width is given back only when the run ends.
  EXPECT_EQ(run.Screen().columns(), 60) << "the terminal's own width is not given back";
  EXPECT_EQ(run.Screen().rows(), 25);
}

}  // namespace
}  // namespace dornake::e2e
