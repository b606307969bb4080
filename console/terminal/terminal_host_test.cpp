#include "console/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "console/terminal/terminal_reset.h"
#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

using testing::FakeTty;
using testing::FakeTtyEnded;
using testing::Printable;
using testing::SameSettings;
using testing::TerminalHostTest;

TEST_F(TerminalHostTest, StartSetsRawModeClearingExactlyTheModesThatWouldGetInTheWay) {
  tty_.settings.c_iflag |= IXOFF | INLCR | IGNCR | ISTRIP | PARMRK | IGNBRK;
  tty_.settings.c_lflag |= ECHONL;
  Start();
  struct Flag {
    const char* name;
    tcflag_t termios::*field;
    tcflag_t bit;
    bool kept;
  };
  const Flag flags[] = {
      {"ECHO", &termios::c_lflag, ECHO, false},      {"ECHONL", &termios::c_lflag, ECHONL, false},
      {"ICANON", &termios::c_lflag, ICANON, false},  {"ISIG", &termios::c_lflag, ISIG, false},
      {"IEXTEN", &termios::c_lflag, IEXTEN, false},  {"IXON", &termios::c_iflag, IXON, false},
      {"IXOFF", &termios::c_iflag, IXOFF, false},    {"IXANY", &termios::c_iflag, IXANY, false},
      {"ICRNL", &termios::c_iflag, ICRNL, false},    {"INLCR", &termios::c_iflag, INLCR, false},
      {"IGNCR", &termios::c_iflag, IGNCR, false},    {"BRKINT", &termios::c_iflag, BRKINT, false},
      {"ISTRIP", &termios::c_iflag, ISTRIP, false},  {"PARMRK", &termios::c_iflag, PARMRK, false},
      {"IGNBRK", &termios::c_iflag, IGNBRK, false},  {"OPOST", &termios::c_oflag, OPOST, false},
      {"PARENB", &termios::c_cflag, PARENB, false},  {"IUTF8", &termios::c_iflag, IUTF8, true},
      {"IMAXBEL", &termios::c_iflag, IMAXBEL, true}, {"ONLCR", &termios::c_oflag, ONLCR, true},
      {"CREAD", &termios::c_cflag, CREAD, true},     {"HUPCL", &termios::c_cflag, HUPCL, true},
      {"ECHOE", &termios::c_lflag, ECHOE, true},     {"ECHOCTL", &termios::c_lflag, ECHOCTL, true},
  };
  const termios& raw = tty_.settings;
  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.name);
    ASSERT_NE(found_.*flag.field & flag.bit, 0u) << "the fixture must start with the flag set";
    EXPECT_EQ((raw.*flag.field & flag.bit) != 0, flag.kept);
  }
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VINTR], found_.c_cc[VINTR]);
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&found_));
}

TEST_F(TerminalHostTest, SignalsAreWatchedWithTheSettingsFoundBeforeRawModeBegins) {
  Start();
  EXPECT_TRUE(tty_.watching);
  EXPECT_EQ(tty_.guard.fd, FakeTty::kTerminal);
  EXPECT_TRUE(SameSettings(tty_.guard.found, found_));
  EXPECT_TRUE(SameSettings(tty_.guard.raw, tty_.settings));
  EXPECT_EQ(tty_.guard_reset, ResetSequence(TerminalTraits{}, FoundTerminal{}));
  ASSERT_EQ(tty_.settings_set.size(), 1u) << "raw mode is set once, after the watch";
}

TEST_F(TerminalHostTest, EveryEndHandsBackTheSettingsAsFound) {
  struct Case {
    const char* name;
    std::function<void(TerminalHostTest&)> end;
  };
  const Case cases[] = {
      {"restore", [](TerminalHostTest& t) { t.host_->Restore(t.console_->screen()); }},
      {"destroyed without restore",
       [](TerminalHostTest& t) {
         t.console_.reset();
         t.host_.reset();
       }},
      {"terminal gone",
       [](TerminalHostTest& t) {
         t.tty_.SendError(FakeTty::kTerminal, EIO, t.tty_.now + 5);
         EXPECT_THROW(t.console_->ReadKey(), FakeTtyEnded);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    console_->Write("HELLO");
    c.end(*this);
    EXPECT_TRUE(SameSettings(tty_.settings, found_));
    EXPECT_FALSE(tty_.watching);
    EXPECT_EQ(tty_.holder, TerminalHolder::Nobody);
  }
}

TEST_F(TerminalHostTest, RestoreDrawsTheLastScreenThenResetsColoursAndCursorInOneWrite) {
  Start();
  console_->Locate(4, 1);
  console_->Write("Hit any key");
  const std::size_t from = tty_.events.size();
  host_->Restore(console_->screen());
  const std::vector<std::string> writes = WritesBeforeWait(from);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_NE(writes[0].find("Hit any key"), std::string::npos) << Printable(writes[0]);
  EXPECT_TRUE(writes[0].ends_with(ResetSequence(TerminalTraits{}, FoundTerminal{})))
      << Printable(writes[0]);
  host_->Restore(console_->screen());
  EXPECT_EQ(tty_.events.size(), from + 1) << "a second restore does nothing";
}

TEST_F(TerminalHostTest, OutputGoesOutInOneWriteBeforeEachWaitBellChildAndEnd) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(TerminalHostTest&, std::size_t)> act;
    std::string ends_with;
  };
  const Case cases[] = {
      {"wait for a key",
       [](TerminalHostTest& t, std::size_t from) {
         t.tty_.Send(FakeTty::kTerminal, "x", t.tty_.now + 10);
         EXPECT_EQ(t.console_->ReadKey(), Key::Char('x'));
         return t.WritesBeforeWait(from);
       },
       ""},
      {"bell",
       [](TerminalHostTest& t, std::size_t from) {
         // The first bell waits for the first frame; the second sends both with it.
         t.console_->Beep();
         t.console_->Beep();
         return t.WritesBeforeWait(from);
       },
       "\a"},
      {"child",
       [](TerminalHostTest& t, std::size_t from) {
         std::vector<std::string> at_child;
         t.host_->RunWithTerminalRestored(t.console_->screen(),
                                          [&] { at_child = t.WritesBeforeWait(from); });
         return at_child;
       },
       ""},
      {"end",
       [](TerminalHostTest& t, std::size_t from) {
         t.host_->Restore(t.console_->screen());
         return t.WritesBeforeWait(from);
       },
       ResetSequence(TerminalTraits{}, FoundTerminal{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    console_->Locate(3, 5);
    console_->Write("HELLO");
    console_->Locate(4, 5);
    console_->Write("WORLD");
    const std::vector<std::string> writes = c.act(*this, tty_.events.size());
    ASSERT_EQ(writes.size(), 1u);
    const std::size_t hello = writes[0].find("HELLO");
    EXPECT_NE(hello, std::string::npos) << Printable(writes[0]);
    EXPECT_GT(writes[0].find("WORLD"), hello) << Printable(writes[0]);
    EXPECT_TRUE(writes[0].ends_with(c.ends_with)) << Printable(writes[0]);
  }
}

TEST_F(TerminalHostTest, TheBellIsSentAfterTheTextBeforeItAndNothingElseIsRedrawn) {
  Start();
  console_->Write("FIRST");
  console_->Beep();
  host_->Present(console_->screen());
  console_->Write("NEXT");
  console_->Beep();
  const std::vector<std::string> writes = tty_.Writes(FakeTty::kTerminal);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].find("FIRST"), std::string::npos) << Printable(writes[1]);
  EXPECT_LT(writes[1].find("NEXT"), writes[1].find('\a')) << Printable(writes[1]);
  EXPECT_EQ(writes[1].back(), '\a');
}

// The form beeps after its banner, before its labels: the first frame goes out in one write,
// drawn once, with the bell between the two. A bell after it is sent at once.
TEST_F(TerminalHostTest, ABellBeforeTheFirstFrameSitsInItsOneWriteInItsPlace) {
  Start();
  console_->Write("BANNER");
  console_->Beep();
  EXPECT_TRUE(tty_.Writes(FakeTty::kTerminal).empty()) << "nothing before the frame is whole";
  console_->Locate(5, 1);
  console_->Write("ROWS");
  host_->Present(console_->screen());
  std::vector<std::string> writes = tty_.Writes(FakeTty::kTerminal);
  ASSERT_EQ(writes.size(), 1u);
  const std::string& frame = writes[0];
  EXPECT_EQ(frame.find(TerminalQueries(TerminalTraits{})), 0u) << Printable(frame);
  const std::size_t erase = frame.find("[2J");
  EXPECT_NE(erase, std::string::npos) << Printable(frame);
  EXPECT_EQ(frame.find("[2J", erase + 1), std::string::npos) << "drawn twice";
  EXPECT_LT(frame.find("\x1b[?25l"), frame.find("BANNER")) << "the cursor hidden first";
  EXPECT_LT(frame.find("BANNER"), frame.find('\a')) << Printable(frame);
  EXPECT_LT(frame.find('\a'), frame.find("ROWS")) << Printable(frame);
  EXPECT_EQ(frame.find('\a', frame.find('\a') + 1), std::string::npos) << Printable(frame);

  console_->Write("MORE");
  console_->Beep();
  writes = tty_.Writes(FakeTty::kTerminal);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_TRUE(writes[1].ends_with("MORE\a")) << Printable(writes[1]);

  // Where the run ends before the frame is shown, the bell still follows it.
  Fresh();
  Start();
  console_->Write("BANNER");
  console_->Beep();
  host_->Restore(console_->screen());
  const std::string written = tty_.Written(FakeTty::kTerminal);
  EXPECT_LT(written.find("BANNER"), written.find('')) << Printable(written);
  EXPECT_LT(written.find(''), written.find(ResetSequence(TerminalTraits{}, FoundTerminal{})))
      << Printable(written);
}

TEST_F(TerminalHostTest, PartialAndInterruptedWritesStillSendEverythingInOrder) {
  auto run = [this](std::deque<long> faults) {
    Fresh();
    Start();
    tty_.write_results = std::move(faults);
    console_->Locate(9, 43);
    console_->Write("ACME TRADING COMPANY");
    console_->Beep();
    host_->Restore(console_->screen());
    std::string written = tty_.Written(FakeTty::kTerminal);
    console_.reset();
    host_.reset();
    return written;
  };
  const std::string whole = run({});
  EXPECT_EQ(run({3, -EINTR, 1, -EAGAIN, 7}), whole);
}

TEST_F(TerminalHostTest, StandardOutputSetNonBlockingIsWaitedForAndAFailureStopsTheWrite) {
  Start();
  tty_.write_results = {4, -EAGAIN, -EINTR, 3};
  host_->WriteStandardOutput("Disk full\r\n");
  EXPECT_EQ(tty_.Written(FakeTty::kOutput), "Disk full\r\n");
  tty_.write_results = {2, -EIO};
  host_->WriteStandardOutput("Hit any key");
  EXPECT_EQ(tty_.Written(FakeTty::kOutput), "Disk full\r\nHi") << "nothing after the failure";
}

TEST_F(TerminalHostTest, SetWidthAcceptsEnoughRoomAndAsksASmallTerminalToResize) {
  struct Case {
    const char* name;
    winsize window;
    std::optional<winsize> obeyed;
    bool accepted;
    std::string_view request;  // what the start asks for, if anything
    int rows_shown;
    std::string_view given_back;  // what the end asks for to give the size back
  };
  // Only what is missing is asked for: a wide window keeps its width, a tall one its rows.
  const Case cases[] = {
      {"80x25", {25, 80, 0, 0}, {}, true, "", 25, ""},
      {"larger", {40, 132, 0, 0}, {}, true, "", 25, ""},
      {"24 rows", {24, 80, 0, 0}, {}, true, "", 24, ""},
      {"no size known", {0, 0, 0, 0}, {}, true, "", 25, ""},
      {"narrow, obeys",
       {25, 79, 0, 0},
       winsize{25, 80, 0, 0},
       true,
       "\x1b[8;25;80t",
       25,
       "\x1b[8;25;79t"},
      {"narrow, stays", {25, 79, 0, 0}, {}, false, "\x1b[8;25;80t", 25, ""},
      {"narrow and tall, obeys",
       {30, 60, 0, 0},
       winsize{30, 80, 0, 0},
       true,
       "\x1b[8;30;80t",
       25,
       "\x1b[8;30;60t"},
      {"short, stays", {23, 80, 0, 0}, {}, false, "\x1b[8;25;80t", 23, ""},
      {"short, obeys",
       {20, 100, 0, 0},
       winsize{25, 100, 0, 0},
       true,
       "\x1b[8;25;100t",
       25,
       "\x1b[8;20;100t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    tty_.window = c.window;
    tty_.window_after_request = c.obeyed;
    Start();
    EXPECT_EQ(host_->SetWidth(console_->screen(), 80), c.accepted);
    const std::string written = tty_.Written(FakeTty::kTerminal);
    if (c.request.empty()) {
      EXPECT_EQ(written.find("\x1b[8;"), std::string::npos) << Printable(written);
    } else {
      EXPECT_EQ(written.substr(0, c.request.size()), c.request) << Printable(written);
    }
    EXPECT_EQ(host_->traits().rows, c.rows_shown);
    const std::size_t from = tty_.events.size();
    host_->Restore(console_->screen());
    const std::string at_end = WritesBeforeWait(from).at(0);
    const std::size_t reset = at_end.find(ResetSequence(TerminalTraits{}, FoundTerminal{}));
    const std::size_t resize = at_end.find("\x1b[8;");
    if (c.given_back.empty()) {
      EXPECT_EQ(resize, std::string::npos) << Printable(at_end);
    } else {
      EXPECT_EQ(at_end.substr(resize), c.given_back) << Printable(at_end);
      EXPECT_LT(reset, resize) << "the size goes back after the screen and the colours";
    }
  }
}

// Standard error says why once the terminal is handed back, and only when the window
// stayed too small.
TEST_F(TerminalHostTest, AWindowThatStaysTooSmallIsNamedOnStandardErrorAfterTheHandBack) {
  constexpr int kError = 2;
  struct Case {
    winsize window;
    std::optional<winsize> obeyed;
    std::string_view said;
  };
  const Case cases[] = {
      {{25, 60, 0, 0},
       {},
       "dornake-setup: the window is 60 columns by 25 rows and did not grow when asked; the "
       "form needs 80 by 24: make the window larger\n"},
      {{20, 100, 0, 0},
       {},
       "dornake-setup: the window is 100 columns by 20 rows and did not grow when asked; the "
       "form needs 80 by 24: make the window larger\n"},
      {{20, 60, 0, 0}, winsize{25, 80, 0, 0}, ""},
      {{25, 80, 0, 0}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.ws_col << "x" << c.window.ws_row);
    Fresh();
    tty_.window = c.window;
    tty_.window_after_request = c.obeyed;
    Start();
    (void)host_->SetWidth(console_->screen(), 80);
    console_->Write("Illegal function call");
    console_->Beep();
    EXPECT_EQ(tty_.Written(kError), "") << "nothing while the terminal is the program's";
    host_->Restore(console_->screen());
    EXPECT_EQ(tty_.Written(kError), c.said);
    EXPECT_TRUE(SameSettings(tty_.settings, found_));
    host_->Restore(console_->screen());
    EXPECT_EQ(tty_.Written(kError), c.said) << "said once";
  }
}

// Lines of a report on a narrow window fill the last column only where writing it leaves
// the cursor there (xenl); a terminal that wraps at once would break such a line twice.
TEST_F(TerminalHostTest, AFlowedReportStopsShortOfTheLastColumnWhereTheTerminalWrapsAtOnce) {
  struct Case {
    bool margin_glitch;
    std::size_t longest;
  };
  for (const Case c : {Case{true, 40}, Case{false, 39}}) {
    SCOPED_TRACE(c.margin_glitch ? "xenl" : "am without xenl");
    Fresh();
    tty_.window = {25, 40, 0, 0};
    TerminalOptions options = Options();
    options.traits.margin_glitch = c.margin_glitch;
    host_ = TerminalHost::Start(tty_, options);
    ASSERT_NE(host_, nullptr);
    console_ = std::make_unique<Console>(*host_);
    ASSERT_FALSE(host_->SetWidth(console_->screen(), 80));
    console_->Write(std::string(50, 'x') + " in module");
    host_->Present(console_->screen());

    const std::string written = tty_.Written(FakeTty::kTerminal);
    const std::size_t start = written.rfind("\x1b[2J");
    ASSERT_NE(start, std::string::npos) << Printable(written);
    std::size_t longest = 0;
    std::size_t lines = 0;
    for (std::size_t from = start + 4; from <= written.size(); ++lines) {
      std::size_t end = written.find("\r\n", from);
      if (end == std::string::npos) end = written.size();
      longest = std::max(longest, end - from);
      from = end + 2;
    }
    EXPECT_EQ(longest, c.longest) << Printable(written);
    EXPECT_EQ(lines, 2u) << Printable(written);
  }
}

// The first frame erases the whole terminal either way, so that nothing is left beyond
// the screen; the cells are then written as spaces where the erase left its own colours.
TEST_F(TerminalHostTest, AClearIsOneEraseOnlyWhereTheTerminalErasesInTheBackgroundColour) {
  for (const bool background_erase : {true, false}) {
    SCOPED_TRACE(background_erase ? "erases in the background colour"
                                  : "erases in its own colours");
    Fresh();
    found_ = tty_.settings;
    TerminalOptions options = Options();
    options.traits.background_erase = background_erase;
    host_ = TerminalHost::Start(tty_, options);
    ASSERT_NE(host_, nullptr);
    console_ = std::make_unique<Console>(*host_);
    console_->SetColour(0, 3);
    console_->Clear();
    host_->Present(console_->screen());
    const std::string drawn = tty_.Written(FakeTty::kTerminal);
    const std::size_t erase = drawn.find("\x1b[2J");
    const std::size_t frame = drawn.find("\x1b[?25l");  // after the queries, which hold a space
    ASSERT_NE(frame, std::string::npos) << Printable(drawn);
    EXPECT_LT(erase, drawn.find(' ', frame)) << Printable(drawn);
    EXPECT_EQ(drawn.find(std::string(80, ' ')) != std::string::npos, !background_erase)
        << Printable(drawn);
  }
}

TEST_F(TerminalHostTest, AResizeDrawsTheWholeScreenAgainWhileTheWaitGoesOn) {
  Start();
  console_->Write("HELLO");
  tty_.Notice('W', 5);
  tty_.Send(FakeTty::kTerminal, "k", 10);
  tty_.window = winsize{24, 80, 0, 0};
  EXPECT_EQ(console_->ReadKey(), Key::Char('k'));
  const std::vector<std::string> writes = tty_.Writes(FakeTty::kTerminal);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[1].find("HELLO"), std::string::npos) << Printable(writes[1]);
  EXPECT_EQ(host_->traits().rows, 24);

  tty_.Send(FakeTty::kTerminal, "j", tty_.now + 10);
  EXPECT_EQ(console_->ReadKey(), Key::Char('j'));
  EXPECT_EQ(tty_.Writes(FakeTty::kTerminal).size(), 2u) << "without a resize nothing is drawn";
}

// Each resize notice draws the whole screen again, for the size the window has now: its
// rows and columns up to the screen's, and the width and height beyond them.
TEST_F(TerminalHostTest, EachResizeNoticeDrawsAgainForTheSizeTheWindowHasNow) {
  struct Case {
    const char* name;
    winsize window;
    int rows, columns;
  };
  const Case cases[] = {
      {"the same size", {25, 80, 0, 0}, 25, 80},
      {"fewer rows", {24, 80, 0, 0}, 24, 80},
      {"wider than the screen", {25, 100, 0, 0}, 25, 80},
      {"taller than the screen", {30, 80, 0, 0}, 25, 80},
      {"narrower and taller", {40, 60, 0, 0}, 25, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    console_->Write("HELLO");
    tty_.Notice('W', 5);
    tty_.Send(FakeTty::kTerminal, "k", 10);
    tty_.window = c.window;
    EXPECT_EQ(console_->ReadKey(), Key::Char('k'));
    const std::vector<std::string> writes = tty_.Writes(FakeTty::kTerminal);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NE(writes[1].find("HELLO"), std::string::npos) << Printable(writes[1]);
    EXPECT_EQ(host_->traits().rows, c.rows);
    EXPECT_EQ(host_->traits().columns, c.columns);
    EXPECT_EQ(host_->traits().width, c.window.ws_col);
    EXPECT_EQ(host_->traits().height, c.window.ws_row);
  }
}

TEST_F(TerminalHostTest, BackFromAStopRawModeIsSetAgainAndTheScreenDrawnAgain) {
  struct Case {
    const char* name;
    bool background;
    std::size_t settings_after;
  };
  const Case cases[] = {{"in the foreground", false, 2}, {"in the background", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    const termios raw = tty_.settings;
    console_->Write("HELLO");
    tty_.settings = found_;  // as the stop left it
    tty_.background = c.background;
    tty_.Notice('C', 5);
    tty_.Send(FakeTty::kTerminal, "k", 10);
    EXPECT_EQ(console_->ReadKey(), Key::Char('k'));
    ASSERT_EQ(tty_.settings_set.size(), c.settings_after);
    if (!c.background) {
      EXPECT_TRUE(SameSettings(tty_.settings, raw));
    }
    const std::vector<std::string> writes = tty_.Writes(FakeTty::kTerminal);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NE(writes[1].find("HELLO"), std::string::npos);
  }
}

TEST_F(TerminalHostTest, AChildRunsWithTheSettingsAsFoundAndTheCursorReportIsTakenAfter) {
  Start();
  const termios raw = tty_.settings;
  console_->Locate(20, 25);
  console_->Write("PRINT MANUAL");
  console_->Locate(21, 1);
  Renderer renderer;
  std::string drawn;
  renderer.Render(console_->screen(), drawn);
  std::string with_cursor = drawn;
  renderer.ShowCursorForChild(console_->screen(), with_cursor);
  const std::string show_cursor = with_cursor.substr(drawn.size());

  bool ran = false;
  const std::optional<Position> after = host_->RunWithTerminalRestored(console_->screen(), [&] {
    ran = true;
    EXPECT_TRUE(SameSettings(tty_.settings, found_));
    EXPECT_EQ(tty_.holder, TerminalHolder::Child);
    EXPECT_TRUE(tty_.Written(FakeTty::kTerminal).ends_with(show_cursor))
        << Printable(tty_.Written(FakeTty::kTerminal));
    // Typed while the report is on its way: keys before and after it.
    tty_.Send(FakeTty::kTerminal, "q\x1b[23;1Rw", tty_.now + 40);
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(SameSettings(tty_.settings, raw));
  EXPECT_EQ(tty_.holder, TerminalHolder::Program);
  EXPECT_TRUE(tty_.Writes(FakeTty::kTerminal).back().ends_with("\x1b[6n"));
  EXPECT_EQ(after, (Position{23, 1}));
  EXPECT_EQ(ReadKeys(2), (std::vector<Key>{Key::Char('q'), Key::Char('w')}));
}

TEST_F(TerminalHostTest, WithoutACursorReportTheChildGivesNoPositionAndNoKeyIsLost) {
  Start();
  tty_.Send(FakeTty::kTerminal, "a", 2000);
  const std::optional<Position> after = host_->RunWithTerminalRestored(console_->screen(), [] {});
  EXPECT_EQ(after, std::nullopt);
  EXPECT_EQ(console_->ReadKey(), Key::Char('a'));
}

TEST_F(TerminalHostTest, AChildThatEndsTheRunLeavesTheTerminalRawForTheEndSequence) {
  Start();
  const termios raw = tty_.settings;
  EXPECT_THROW(host_->RunWithTerminalRestored(
                   console_->screen(),
                   [] {
                     ReportFailure(Failure::IllegalFunctionCall, FailureSite{0x12, 0x34});
                   }),
               RunEnd);
  EXPECT_TRUE(SameSettings(tty_.settings, raw));
  EXPECT_EQ(tty_.holder, TerminalHolder::Program);
}

TEST_F(TerminalHostTest, NoHostStartsOnADescriptorThatIsNoTerminal) {
  TerminalOptions options = Options();
  options.tty_fd = 42;
  EXPECT_EQ(TerminalHost::Start(tty_, options), nullptr);
  EXPECT_TRUE(tty_.settings_set.empty());
  EXPECT_FALSE(tty_.watching);
}

}  // namespace
}  // namespace dornake
