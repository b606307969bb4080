// The 80x25 screen on terminals of other sizes: at the top left of a larger one, with
// nothing beyond it but the blank an erase of the whole terminal paints, and clipped
// (never wrapped) on a smaller one, whole again once the terminal is large enough.
#include <gtest/gtest.h>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The screen shows `expected` at its top left, clipped to its own size, and beyond it
// only cyan blanks, once more than `after` bytes have come.
Condition Shows(const ScreenSnapshot& expected, ScreenPosition cursor, std::uint64_t after = 0) {
  return {"the screen at the top left, cyan blanks beyond", [=](const ScreenSnapshot& screen) {
            const ScreenSnapshot wanted = Cropped(expected, screen.rows(), screen.columns());
            return screen.bytes_received > after &&
                   Differences(wanted, Cropped(screen, wanted.rows(), wanted.columns())).empty() &&
                   NotBlankBeyond(screen, 25, 80, kFormBackground).empty() &&
                   screen.cursor == cursor;
          }};
}

std::string WhatDiffers(const ScreenSnapshot& expected, const ScreenSnapshot& screen) {
  const ScreenSnapshot wanted = Cropped(expected, screen.rows(), screen.columns());
  return Differences(wanted, Cropped(screen, wanted.rows(), wanted.columns())) +
         NotBlankBeyond(screen, 25, 80, kFormBackground) + screen.Dump();
}

TEST(WindowSizeTest, TheFormAndALongValueShowAtTheTopLeftOfALargerTerminal) {
  for (const TerminalSize size : {TerminalSize{30, 100}, TerminalSize{43, 132}}) {
    SCOPED_TRACE(::testing::Message() << size.columns << "x" << size.rows);
    SettingTexts settings = kFixtureSettings;
    settings[0] = kLetters.substr(0, 50);  // longer than the 38 columns left: on the next row
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", ConfigBytes(settings));
    SessionOptions options = SetupSession(folder);
    options.size = size;
    PtySession run(options);
    SettingTexts shown = settings;
    shown[0] = "";
    ScreenSnapshot expected = ExpectedForm(shown);
    expected.Put(10, 1, kLetters.substr(0, 20), kFormForeground, kFormBackground);
    EXPECT_TRUE(ScreenReaches(run, Shows(expected, {9, 43})))
        << WhatDiffers(expected, run.Screen());

    // An entry that runs on past column 80 goes on at column 1 of the next row.
    const std::string typed = std::string(100, 'x');
    run.Type(typed);
    expected.Put(9, 43, typed.substr(0, 38), kFormForeground, kFormBackground);
    expected.Put(10, 1, typed.substr(38), kFormForeground, kFormBackground);
    EXPECT_TRUE(ScreenReaches(run, Shows(expected, {10, 63})))
        << WhatDiffers(expected, run.Screen());
    run.Type("\x03");
    EXPECT_EQ(PressUntilExit(run), ExitStatus::Exited(130));
  }
}

TEST(WindowSizeTest, AResizeInAnEntryShowsTheScreenClippedThenWholeAgain) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type("\r\rSara");
  const ScreenPosition cursor{SettingRow(3), kValueColumn + 4};
  SettingTexts shown = kFixtureSettings;
  shown[2] = "Saraenton";  // typed over the old value, whose tail is still there
  const ScreenSnapshot expected = ExpectedForm(shown);
  ASSERT_TRUE(ScreenReaches(run, Shows(expected, cursor))) << WhatDiffers(expected, run.Screen());

  for (const TerminalSize size :
       {TerminalSize{40, 120}, TerminalSize{20, 60}, TerminalSize{25, 80}}) {
    SCOPED_TRACE(::testing::Message() << size.columns << "x" << size.rows);
    // Drawn again for the new size: the terminal alone would not fill what it gained.
    const std::uint64_t before = run.BytesReceived();
    run.Resize(size);
    EXPECT_TRUE(ScreenReaches(run, Shows(expected, cursor, before)))
        << WhatDiffers(expected, run.Screen());
  }

  run.Type("\x03");
  EXPECT_EQ(PressUntilExit(run), ExitStatus::Exited(130));
}

}  // namespace
}  // namespace dornake::e2e
