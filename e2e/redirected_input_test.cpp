#include <gtest/gtest.h>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

// Standard input from a file, the screen still the terminal: the file's bytes are the
// keys, and its end ends the run.
TEST(RedirectedInputTest, AScriptedRunEndsByItselfWithoutAskingForAKey) {
  SettingTexts sarasota = kFixtureSettings;
  sarasota[2] = "Sarasota";
  struct Case {
    const char* name;
    std::string keys;
    ExitStatus status;
    SettingTexts saved;
    std::string shown;  // text on the screen at the end, anywhere
    int background;     // of every cell at the end
  };
  const Case cases[] = {
      {"whole run", "\r\rSarasota\r\r\r\r\r\ryn", ExitStatus::Exited(0), sarasota, "", kBlack},
      {"ends in an entry", "\r\r\rab", ExitStatus::Exited(1), kFixtureSettings,
       "Input past end of file in module DRN3SET  at address ", kCyan},
      {"ends at the confirmation", std::string(8, '\r'), ExitStatus::Exited(0), kFixtureSettings,
       std::string(kConfirmPrompt), kCyan},
      {"Ctrl-C in an entry", "\rab\x03", ExitStatus::Exited(130), kFixtureSettings, "ab*Break*",
       kCyan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    folder.Write("keys", c.keys);
    SessionOptions options = SetupSession(folder);
    options.standard_input_file = folder.File("keys");
    PtySession run(options);
    ASSERT_TRUE(ProgramEndsWith(run, c.status));

    const ScreenSnapshot screen = run.Screen();
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(c.saved));
    EXPECT_FALSE(screen.Contains(std::string(kHitAnyKey))) << screen.Dump();
    if (!c.shown.empty()) {
      EXPECT_TRUE(screen.Contains(c.shown)) << screen.Dump();
    }
    ScreenSnapshot backgrounds = screen;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        backgrounds.At(row, column).background = c.background;
      }
    }
    EXPECT_EQ(Differences(backgrounds, screen), "") << screen.Dump();
  }
}

TEST(RedirectedInputTest, AFailedEntryReportsBelowTheTypedText) {
  TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  folder.Write("keys", "\r\r\rab");
  SessionOptions options = SetupSession(folder);
  options.standard_input_file = folder.File("keys");
  PtySession run(options);
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(1)));
  const ScreenSnapshot screen = run.Screen();
  // "ab" typed over "FL 34208"; the report line below it replaces row 13.
  EXPECT_EQ(screen.TextAt(SettingRow(4), kValueColumn, 8), "ab 34208") << screen.Dump();
  EXPECT_EQ(screen.TextAt(13, 1, 53), "Input past end of file in module DRN3SET  at address ")
      << screen.Dump();
}

}  // namespace
}  // namespace dornake::e2e
