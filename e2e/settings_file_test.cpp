/*
 * Runs the setup program on a pseudo-terminal with a DORNAKE.CFG that is read-only, holds a name
 * with commas, or is no regular file. Each run has a folder that its test made, and the tests
 * share no state. A test waits for a known screen before it types, then lets the program end
 * before it compares what the folder holds. Failures are recognised by their report on the screen,
 * successful saves by the exact bytes of the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "setup/testing/special_files.h"
#include "testing/terminal_settings.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

TEST(SettingsFileTest, AReadOnlyFileLoadsButIsNotSavedAndStaysAsItWas) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run the program as nobody";
  testing::TempDirectory folder;
  const std::string config = TestData("DORNAKE.CFG");
  WriteReadOnlyFixture(folder);

  SessionOptions options = SetupSession(folder);
  // AsNobody must read options.program before the next line replaces it; in the other order the
  // setup program's path would be lost.
  options.arguments = AsNobody(options.program);
  options.program = kDropToNobody;
  PtySession run(options);
  // The eighth setting on the screen shows that the load worked, so the failure further down
  // belongs to the save.
  ASSERT_TRUE(ScreenReaches(run, TextAt(16, kValueColumn, kFixtureSettings[7]) && EntryAwaited(1)));
  run.Type(std::string(8, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  run.Type("y");
  ASSERT_TRUE(ScreenReaches(
      run, ScreenContains(WordsOf(Failure::PathFileAccessError) + " in module DRN3SET  at "
                                                                  "address ") &&
               ScreenContains(std::string(kHitAnyKey))));
  // The cells where the manual prompt would stand must all be blank, so even a part of it fails
  // the check.
  const int width = static_cast<int>(kManualPrompt.size());
  EXPECT_EQ(run.Screen().TextAt(kPromptRow, 25, width), std::string(kManualPrompt.size(), ' '))
      << "the manual is not offered after a failed save\n"
      << run.Screen().Dump();
  ASSERT_TRUE(PressUntilExit(run).has_value());
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
  EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path().filename(), "DORNAKE.CFG");
}

TEST(SettingsFileTest, ANameWithCommasIsSavedSoThatItLoadsBackWhole) {
  testing::TempDirectory folder;
  SettingTexts settings = kFixtureSettings;
  settings[0] = "\"Smith, Jones & Co\"";
  folder.Write("DORNAKE.CFG", ConfigBytes(settings));
  // The file was written with the quotes; from here on `settings` holds the name as the form shows
  // it, without them.
  settings[0] = "Smith, Jones & Co";

  // The first run loads the file made above, the second the one that the first run saved. Quotes
  // dropped in saving would show in the byte check of run 1, before run 2 reads the name back.
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE("run " + std::to_string(run_number));
    PtySession run(SetupSession(folder));
    ASSERT_TRUE(ScreenReaches(run, TextAt(16, kValueColumn, settings[7]) && EntryAwaited(1)));
    EXPECT_EQ(Differences(ExpectedForm(settings), run.Screen()), "") << run.Screen().Dump();
    ASSERT_TRUE(SaveUnchanged(run));
    SettingTexts written = settings;
    written[0] = "\"Smith, Jones & Co\"";
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(written));
  }
}

// A FIFO (which would wait in open for a writer, or in read for bytes), /dev/zero (bytes
// 0 for ever) or a socket as DORNAKE.CFG: the load fails at once, before the form, and
// the terminal is handed back after the key.
TEST(SettingsFileTest, AFileThatIsNotRegularFailsTheLoadAtOnceAndIsLeftAlone) {
  const std::string report =
      WordsOf(Failure::PathFileAccessError) + " in module DRN3SET  at address ";
  for (const testing::SpecialFile& special : testing::SpecialFiles()) {
    SCOPED_TRACE(special.name);
    testing::TempDirectory folder;
    // Declared after the folder, so the node is destroyed before the folder that contains it.
    const testing::MadeSpecialFile node(special.kind, folder.File("DORNAKE.CFG"));
    if (!node.made()) continue;  // a device node needs the right to make one
    PtySession run(SetupSession(folder));
    ASSERT_TRUE(
        ScreenReaches(run, ScreenContains(report) && ScreenContains(std::string(kHitAnyKey))));
    // The report has to start at row 2, column 1, not just appear somewhere on the screen.
    EXPECT_EQ(run.Screen().TextAt(2, 1, static_cast<int>(report.size())), report)
        << run.Screen().Dump();
    const std::optional<ExitStatus> status = PressUntilExit(run);
    EXPECT_EQ(status, ExitStatus::Exited(1));
    // The terminal's settings are compared with those from before the program started, so a raw
    // mode left behind by the failed load would show up here.
    EXPECT_EQ(testing::SettingsDifference(run.InitialSettings(), run.Settings()), "");
    EXPECT_TRUE(node.Unchanged());
    EXPECT_EQ(node.Unread(), "");
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path().filename(), "DORNAKE.CFG");
  }
}

}  // namespace
}  // namespace dornake::e2e
