#include <gtest/gtest.h>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

TEST(FormTest, ShowsBannerLabelsAndValuesInBlueOnCyan) {
  // The same cells on a 16-colour terminal and in the VGA palette as 24-bit colours.
  for (const char* colorterm : {"", "COLORTERM=truecolor"}) {
    SCOPED_TRACE(colorterm);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    SessionOptions options = SetupSession(folder);
    if (*colorterm != 0) options.environment.emplace_back(colorterm);
    PtySession run(options);
    ASSERT_TRUE(ScreenReaches(run, TextAt(16, 43, kFixtureSettings[7]) && EntryAwaited(1)));

    const ScreenSnapshot screen = run.Screen();
    EXPECT_EQ(Differences(ExpectedForm(kFixtureSettings), screen), "") << screen.Dump();
    EXPECT_EQ(screen.bells, 1) << "one beep, after the banner";
    // In the bytes too: the banner, the beep, then the labels.
    const std::string bytes = run.Transcript();
    const std::size_t bell = bytes.find('\a');
    EXPECT_LT(bytes.find("DORNAKE SETUP PROGRAM"), bell);
    EXPECT_LT(bell, bytes.find("Company Name"));
    EXPECT_EQ(screen.cursor_shape, TerminalCursorShape::Underline) << "overwrite mode";
    EXPECT_FALSE(screen.alternate_screen) << "the form must stay on screen after the end";
  }
}

TEST(FormTest, ControlBytesAndEscapeSequencesInSettingsShowAsGlyphs) {
  struct Setting {
    std::string bytes;  // as the file holds it
    std::string shown;  // its code page 437 glyphs
  };
  // Some literals are split because a hex escape takes in as many hex digits as follow: "\x9b31"
  // or "\x1bc" in one piece would be read as a single character.
  const Setting settings[8] = {
      {"A\x1b[2J\x1b]0;X\x07\x9b"
       "31mB",
       "A\u2190[2J\u2190]0;X\u2022\u00a231mB"},
      {"\x08\x0e\x0f\x7f\x84\xe1", "\u25d8\u266b\u263c\u2302\u00e4\u00df"},
      {"\x1b[6n\x1b[?25h\x1b[8;40;40t", "\u2190[6n\u2190[?25h\u2190[8;40;40t"},
      {"FL 34208", "FL 34208"},
      {"\x1b"
       "c\x1b[1;1HX",
       "\u2190c\u2190[1;1HX"},
      {"1001", "1001"},
      {"\x07\x07", "\u2022\u2022"},
      {"\x1b]52;c;aGk=\x07", "\u2190]52;c;aGk=\u2022"},
  };
  SettingTexts bytes;
  SettingTexts shown;
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[i] = settings[i].bytes;
    shown[i] = settings[i].shown;
  }
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", ConfigBytes(bytes));
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, TextAt(16, 43, shown[7]) && EntryAwaited(1)));

  const ScreenSnapshot screen = run.Screen();
  EXPECT_EQ(Differences(ExpectedForm(shown), screen), "") << screen.Dump();
  EXPECT_EQ(screen.bells, 1) << "bytes 7 must not ring the bell";
  EXPECT_EQ(screen.title, "") << "no escape sequence may reach the terminal";
  // Other resize requests may occur, so only the 40 by 40 one, which setting 3 carries in its
  // bytes, is ruled out.
  for (const TerminalSize& request : run.ResizeRequests()) {
    EXPECT_NE(request, (TerminalSize{40, 40})) << "a setting reached the terminal as a request";
  }
}

// The terminal must wrap at column 80 as the console does: a value that ends there moves
// the next line down by one row only, and a longer one starts on the next row.
TEST(FormTest, LongValuesRunOnAsTheConsoleFitsThem) {
  struct Case {
    const char* name;
    int setting;
    std::string value;
    int row, column;  // where the part of the value not written over shows
    std::string shown;
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const Case cases[] = {
      {"38 characters end in column 80", 1, letters.substr(0, 38), 9, 43, letters.substr(0, 38)},
      {"50 characters start on the next row, under label 2", 1, letters.substr(0, 50), 10, 1,
       letters.substr(0, 20)},
      {"setting 8 runs on to row 17", 8, letters.substr(0, 45), 17, 1, letters.substr(0, 45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingTexts settings = kFixtureSettings;
    settings[static_cast<std::size_t>(c.setting - 1)] = c.value;
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", ConfigBytes(settings));
    PtySession run(SetupSession(folder));
    ASSERT_TRUE(ScreenReaches(run, TextAt(16, 15, " 8 - Checks") && EntryAwaited(1)));

    SettingTexts shown = settings;
    shown[static_cast<std::size_t>(c.setting - 1)] = "";
    ScreenSnapshot expected = ExpectedForm(shown);
    expected.Put(c.row, c.column, c.shown, kFormForeground, kFormBackground);
    EXPECT_EQ(Differences(expected, run.Screen()), "") << run.Screen().Dump();
  }
}

}  // namespace
}  // namespace dornake::e2e
