#include "console/terminal/terminal_reset.h"

#include <gtest/gtest.h>

#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

using testing::Printable;

TEST(TerminalResetTest, TheCursorStyleReportIsTakenOnlyWhenItNamesAStyle) {
  struct Case {
    const char* text;
    std::optional<int> style;
  };
  const Case cases[] = {
      {"1$r2 q", 2},
      {"0$r6 q", 6},  // xterm has given either validity digit
      {"$r4 q", 4},
      {"1$r0 q", 0},
      {"0$r", std::nullopt},
      {"1$r7 q", std::nullopt},
      {"1$r2 m", std::nullopt},
      {"1$r12 q", std::nullopt},
      {"+r6b6b=1b5b41", std::nullopt},  // an answer to another request
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FoundTerminal found;
    TakeStatusReport(c.text, found);
    EXPECT_EQ(found.cursor_style, c.style);
  }
}

TEST(TerminalResetTest, ModeReportsSayWhetherTheCursorBlinksAndIsShown) {
  FoundTerminal found;
  TakeModeReport(12, 2, found);
  TakeModeReport(25, 1, found);
  TakeModeReport(7, 2, found);  // not a mode the program changes
  EXPECT_EQ(found, (FoundTerminal{std::nullopt, false, true}));
  TakeModeReport(12, 0, found);  // not recognised: not known
  TakeModeReport(25, 4, found);  // permanently reset
  EXPECT_EQ(found, (FoundTerminal{std::nullopt, std::nullopt, false}));
}

TEST(TerminalResetTest, TheEndGivesBackWhatTheTerminalSaidItHad) {
  TerminalTraits xterm;
  TerminalTraits linux_console;
  linux_console.cursor_style = CursorStyle::LinuxConsole;
  TerminalTraits vt100;
  vt100.cursor_style = CursorStyle::None;
  vt100.cursor_visibility = false;
  struct Case {
    const char* name;
    const TerminalTraits& traits;
    FoundTerminal found;
    std::string reset;
  };
  const Case cases[] = {
      {"no answer", xterm, {}, "\x1b[0m\x1b[0 q\x1b[?25h"},
      {"steady bar, no blink", xterm, {6, false, true}, "\x1b[0m\x1b[6 q\x1b[?12l\x1b[?25h"},
      {"blinking block", xterm, {1, true, true}, "\x1b[0m\x1b[1 q\x1b[?12h\x1b[?25h"},
      {"cursor hidden", xterm, {2, std::nullopt, false}, "\x1b[0m\x1b[2 q\x1b[?25l"},
      {"Linux console", linux_console, {}, "\x1b[0m\x1b[?0c\x1b[?25h"},
      {"VT100", vt100, {}, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Printable(ResetSequence(c.traits, c.found)), Printable(c.reset));
  }
}

TEST(TerminalResetTest, OnlyATerminalThatTakesDecscusrIsAsked) {
  TerminalTraits traits;
  EXPECT_FALSE(TerminalQueries(traits).empty());
  EXPECT_TRUE(TerminalQueries(traits).ends_with("\x1b[c")) << "the device attributes come last";
  for (CursorStyle style : {CursorStyle::None, CursorStyle::LinuxConsole}) {
    traits.cursor_style = style;
    EXPECT_EQ(TerminalQueries(traits), "");
  }
}

}  // namespace
}  // namespace dornake
