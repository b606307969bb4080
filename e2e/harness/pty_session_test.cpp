/*
 * Runs short /bin/sh scripts in a PtySession and checks what a user of the terminal would see: the
 * text and its place, colours, settings, bells, sizes and how the program ended. Each script goes
 * through Shell into SessionOptions, and the session's constructor starts it. A test that reads a
 * final result first waits for the program's end, because only then has the reader thread taken in
 * the last output. A test that acts on a running program first waits for a sign, such as "ready"
 * on the screen, that the script has got that far.
 */
#include "e2e/harness/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>

#include "e2e/harness/screen_assertions.h"
#include "testing/temp_directory.h"
#include "testing/terminal_settings.h"

namespace dornake::e2e {
namespace {

// The environment given is the script's whole environment, so its PATH is what finds stty, ps and
// dd. The size stays at the default 25 rows by 80 columns unless a test changes it.
SessionOptions Shell(const std::string& script) {
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script};
  options.environment = TerminalEnvironment();
  return options;
}

TEST(PtySessionTest, ShowsWhatTheProgramWritesAndGivesItsExitStatus) {
  struct Case {
    std::string script;
    std::string text;
    ScreenPosition at;
    ExitStatus status;
  };
  // The terminal's default output mode turns the newline into a carriage return and line feed, so
  // "two" starts at row 2, column 1. "bottom" fills columns 70 to 75 of 80 and does not wrap. The
  // third shell kills itself, so a signal is expected and not an exit code.
  const Case cases[] = {
      {"printf 'one\\ntwo'", "two", {2, 1}, ExitStatus::Exited(0)},
      {"printf '\\033[34;46mblue on cyan'; exit 3", "blue on cyan", {1, 1}, ExitStatus::Exited(3)},
      {"printf '\\033[24;70Hbottom'; kill -KILL $$",
       "bottom",
       {24, 70},
       ExitStatus::Killed(SIGKILL)},
      {"echo \"$TERM $LANG\"", "xterm-256color C.UTF-8", {1, 1}, ExitStatus::Exited(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtySession session(Shell(c.script));
    ASSERT_TRUE(ProgramEndsWith(session, c.status));
    EXPECT_TRUE(session.OutputEnded());
    EXPECT_EQ(session.Screen().Find(c.text), c.at) << session.Screen().Dump();
  }
}

TEST(PtySessionTest, ColoursOfTheProgramArePcColours) {
  // A takes the indexed path: 34 and 46 are ANSI 4 and 6, which are PC 1 and 3. B takes the 24-bit
  // path: 170;85;0 is AA 55 00, entry 6 of the VGA palette, and 0;0;170 is entry 1.
  PtySession session(Shell("printf '\\033[34;46mA\\033[38;2;170;85;0;48;2;0;0;170mB'"));
  ASSERT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
  const ScreenSnapshot screen = session.Screen();
  EXPECT_EQ(screen.At(1, 1).foreground, 1);
  EXPECT_EQ(screen.At(1, 1).background, 3);
  EXPECT_EQ(screen.At(1, 2).foreground, 6);
  EXPECT_EQ(screen.At(1, 2).background, 1);
}

TEST(PtySessionTest, StartsInItsFolderWithTheTerminalAsControllingTerminal) {
  testing::TempDirectory folder;
  // Each word is printed only if its check holds. The shell leads its own session when its session
  // id equals its pid, and /dev/tty opens only for a process that has a controlling terminal.
  SessionOptions options = Shell(
      "pwd; stty size; [ -t 0 ] && [ -t 1 ] && echo both-tty; "
      "[ \"$(ps -o sid= -p $$)\" -eq $$ ] && echo own-session; "
      "exec 3</dev/tty && echo has-ctty");
  options.working_directory = folder.path().string();
  options.size = {30, 100};
  PtySession session(options);
  ASSERT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
  const ScreenSnapshot screen = session.Screen();
  // A row's text has a character for every cell, blanks included, so only as many characters as
  // the path has are compared.
  EXPECT_EQ(screen.RowText(1).substr(0, folder.path().string().size()), folder.path().string())
      << screen.Dump();
  EXPECT_TRUE(screen.Contains("30 100")) << screen.Dump();
  EXPECT_TRUE(screen.Contains("both-tty")) << screen.Dump();
  EXPECT_TRUE(screen.Contains("own-session")) << screen.Dump();
  EXPECT_TRUE(screen.Contains("has-ctty")) << screen.Dump();
}

TEST(PtySessionTest, StandardInputFromAFileLeavesOutputOnTheTerminal) {
  testing::TempDirectory folder;
  folder.Write("keys", "first line\nsecond\n");
  SessionOptions options =
      Shell("read a; read b; [ -t 0 ] || echo \"in:file\"; [ -t 1 ] && echo \"out:tty $a/$b\"");
  options.standard_input_file = folder.File("keys");
  PtySession session(options);
  ASSERT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
  EXPECT_TRUE(session.Screen().Contains("in:file")) << session.Screen().Dump();
  EXPECT_TRUE(session.Screen().Contains("out:tty first line/second")) << session.Screen().Dump();
}

TEST(PtySessionTest, TypedBytesReachTheProgram) {
  PtySession session(Shell("stty -echo; read line; echo \"got:$line\""));
  // The condition ignores the screen and looks at the terminal's settings. Typed any earlier,
  // "hello" could be echoed on row 1, where "got:hello" is expected.
  ASSERT_TRUE(session.WaitFor(
      {"echo off", [&](const ScreenSnapshot&) { return (session.Settings().c_lflag & ECHO) == 0; }},
      kWaitTimeout));
  // Enter sends a carriage return; the default input mode turns it into the newline that ends the
  // shell's read.
  session.Type("hello\r");
  ASSERT_TRUE(ScreenReaches(session, TextAt(1, 1, "got:hello")));
  EXPECT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
}

TEST(PtySessionTest, AnswersTheCursorPositionQuery) {
  // Raw mode is needed because the answer has no newline and would otherwise stay in the line
  // buffer. The answer, ESC [ 3 ; 5 R, is exactly the 6 bytes dd reads; tr then makes its ESC a
  // visible E.
  PtySession session(
      Shell("stty raw -echo; printf '\\033[3;5H\\033[6n'; r=$(dd bs=1 count=6 2>/dev/null); "
            "stty sane; printf '\\033[10;1H'; printf '%s' \"$r\" | tr '\\033' E"));
  ASSERT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
  EXPECT_EQ(session.Screen().TextAt(10, 1, 6), "E[3;5R") << session.Screen().Dump();
}

TEST(PtySessionTest, CountsBellsAndBytes) {
  PtySession session(Shell("printf 'ab\\a\\acd'"));
  ASSERT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
  EXPECT_EQ(session.Screen().bells, 2);
  EXPECT_EQ(session.BytesReceived(), 6u);
  EXPECT_EQ(session.Transcript(), "ab\a\acd");
  EXPECT_EQ(session.Screen().bytes_received, 6u);
}

TEST(PtySessionTest, WaitForGivesUpWhenTheConditionNeverHolds) {
  // With exec, sleep takes over the shell's pid, so the session watches sleep itself. It outlasts
  // both short waits, and the session's destructor kills it.
  PtySession session(Shell("echo ready; exec sleep 30"));
  ASSERT_TRUE(ScreenReaches(session, TextAt(1, 1, "ready")));
  EXPECT_FALSE(session.WaitFor(TextAt(1, 1, "never"), std::chrono::milliseconds(50)));
  EXPECT_EQ(session.WaitExit(std::chrono::milliseconds(50)), std::nullopt);
}

TEST(PtySessionTest, SignalsAndHangUpEndTheProgram) {
  struct Case {
    const char* name;
    void (*act)(PtySession&);
    ExitStatus status;
  };
  // Two of these go through the kernel: closing the terminal hangs up the session, which gives
  // SIGHUP, and byte 3 is the interrupt character, which the terminal turns into SIGINT.
  const Case cases[] = {
      {"SIGTERM", [](PtySession& s) { s.Signal(SIGTERM); }, ExitStatus::Killed(SIGTERM)},
      {"SIGINT", [](PtySession& s) { s.Signal(SIGINT); }, ExitStatus::Killed(SIGINT)},
      {"closed terminal", [](PtySession& s) { s.CloseMaster(); }, ExitStatus::Killed(SIGHUP)},
      {"typed Ctrl-C", [](PtySession& s) { s.Type("\x03"); }, ExitStatus::Killed(SIGINT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(Shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(ScreenReaches(session, TextAt(1, 1, "ready")));
    c.act(session);
    EXPECT_TRUE(ProgramEndsWith(session, c.status));
  }
}

TEST(PtySessionTest, SettingsOfTheTerminalBeforeAndAfter) {
  SessionOptions options = Shell("stty raw -echo; echo changed; exec sleep 30");
  options.initial_settings = testing::UnusualSettings();
  PtySession session(options);
  EXPECT_EQ(testing::SettingsDifference(testing::UnusualSettings(), session.InitialSettings()), "");
  ASSERT_TRUE(ScreenReaches(session, ScreenContains("changed")));
  const termios during = session.Settings();
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(testing::SettingsDifference(session.InitialSettings(), during), "");
  // SIGKILL cannot be caught, so the program gets no chance to put the settings back.
  session.Signal(SIGKILL);
  ASSERT_TRUE(ProgramEndsWith(session, ExitStatus::Killed(SIGKILL)));
  // Nobody restored them: the terminal keeps what the program left.
  EXPECT_EQ(testing::SettingsDifference(during, session.Settings()), "");
}

TEST(PtySessionTest, ResizeSendsWindowChangeToTheProgram) {
  // The trap is set before "ready" is written; a SIGWINCH sent earlier would be ignored and lost.
  // The sleep runs in the background because a signal interrupts wait at once, while a trap would
  // be held back until a foreground sleep ended.
  PtySession session(
      Shell("trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 1 & wait $!; done"));
  ASSERT_TRUE(ScreenReaches(session, TextAt(1, 1, "ready")));
  session.Resize({30, 100});
  EXPECT_TRUE(ScreenReaches(session, TextAt(2, 1, "30 100")));
  EXPECT_EQ(session.Screen().columns(), 100);
  EXPECT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
}

TEST(PtySessionTest, ResizeRequestsAreObeyedOnlyWhenAsked) {
  for (const bool obey : {false, true}) {
    SCOPED_TRACE(obey ? "obeyed" : "ignored");
    // The resize may come before "sent" is written: the trap only marks it, so that both
    // lines are always written, in this order.
    SessionOptions options = Shell(
        "trap 'resized=1' WINCH; printf '\\033[8;30;100t'; echo sent; "
        "while :; do if [ -n \"$resized\" ]; then kill $! 2>/dev/null; stty size; exit 0; fi; "
        "sleep 1 & wait $!; done");
    options.obey_resize_requests = obey;
    PtySession session(options);
    ASSERT_TRUE(ScreenReaches(session, ScreenContains("sent")));
    // The request is recorded whether or not it is obeyed. It comes before "sent" in the output,
    // so it has been handled once "sent" shows.
    EXPECT_EQ(session.ResizeRequests(), (std::vector<TerminalSize>{{30, 100}}));
    if (obey) {
      EXPECT_TRUE(ScreenReaches(session, ScreenContains("30 100")));
      EXPECT_TRUE(ProgramEndsWith(session, ExitStatus::Exited(0)));
    } else {
      EXPECT_EQ(session.Screen().columns(), 80);
      EXPECT_EQ(session.Screen().rows(), 25);
    }
  }
}

TEST(PtySessionTest, AProgramThatCannotStartThrows) {
  SessionOptions options = Shell("true");
  options.program = "/nonexistent/program";
  EXPECT_THROW(PtySession session(options), std::runtime_error);
  // Built afresh, so that the missing folder is the only reason left for the second throw.
  options = Shell("true");
  options.working_directory = "/nonexistent/folder";
  EXPECT_THROW(PtySession session(options), std::runtime_error);
}

}  // namespace
}  // namespace dornake::e2e
