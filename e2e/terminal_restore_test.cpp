#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "e2e/harness/pc_colour.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/terminal_settings.h"

namespace dornake::e2e {
namespace {

void EndNormally(PtySession& run) {
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type(std::string(8, '\r') + "yn");
}

void AnswerTheReport(PtySession& run) {
  ASSERT_TRUE(ScreenReaches(run, ScreenContains(std::string(kHitAnyKey))));
  PressUntilExit(run);
}

void Break(PtySession& run) {
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type("\x03");
  AnswerTheReport(run);
}

void Terminate(PtySession& run) {
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Signal(SIGTERM);
}

// However a run ends, the terminal gets back the settings it had at the start, its
// own colours and a shown cursor.
TEST(TerminalRestoreTest, EveryEndHandsTheTerminalBackAsItWasFound) {
  struct Case {
    const char* name;
    bool config;
    int columns;
    void (*end)(PtySession&);
    std::vector<ExitStatus> statuses;  // any of these
  };
  const Case cases[] = {
      {"normal end", true, 80, EndNormally, {ExitStatus::Exited(0)}},
      {"failure", false, 80, AnswerTheReport, {ExitStatus::Exited(1)}},
      {"failure on a narrow terminal", true, 60, AnswerTheReport, {ExitStatus::Exited(1)}},
      {"break", true, 80, Break, {ExitStatus::Exited(130)}},
      {"SIGTERM",
       true,
       80,
       Terminate,
       {ExitStatus::Killed(SIGTERM), ExitStatus::Exited(128 + SIGTERM)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    if (c.config) folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    SessionOptions options = SetupSession(folder);
    options.size.columns = c.columns;
    options.initial_settings = testing::UnusualSettings();
    PtySession run(options);
    const ::testing::AssertionResult taken = TerminalTaken(run);
    EXPECT_TRUE(taken);
    if (!taken) continue;
    c.end(run);
    const std::optional<ExitStatus> status = run.WaitExit(kWaitTimeout);
    EXPECT_TRUE(status.has_value()) << run.Screen().Dump();
    if (!status) continue;
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), *status), c.statuses.end())
        << status->Describe();

    EXPECT_EQ(testing::SettingsDifference(run.InitialSettings(), run.Settings()), "");
    const ScreenSnapshot screen = run.Screen();
    EXPECT_TRUE(screen.cursor_visible) << screen.Dump();
    EXPECT_EQ(screen.pen_foreground, kDefaultColour);
    EXPECT_EQ(screen.pen_background, kDefaultColour);
    EXPECT_FALSE(screen.alternate_screen);
  }
}

// A steady bar that doesn't blink and autowrap off, as a user may keep them: every end
// gives them back (the program asks the terminal what it has), and a stop hands them back
// until the program goes on.
TEST(TerminalRestoreTest, TheCursorStyleAndModesComeBackAsTheUserHadThem) {
  struct Case {
    const char* name;
    bool config;
    void (*end)(PtySession&);
  };
  const Case cases[] = {
      {"normal end", true, EndNormally},
      {"failure", false, AnswerTheReport},
      {"break", true, Break},
      {"SIGTERM", true, Terminate},
  };
  const Condition steady_bar{"a steady bar cursor, shown", [](const ScreenSnapshot& screen) {
                               return screen.cursor_shape == TerminalCursorShape::Bar &&
                                      !screen.cursor_blink && screen.cursor_visible;
                             }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    if (c.config) folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    SessionOptions options = SetupSession(folder);
    options.terminal_setup = "\x1b[6 q\x1b[?12l\x1b[?7l";
    PtySession run(options);
    ASSERT_TRUE(TerminalTaken(run));
    if (c.config) {
      ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
      // A key typed after the answers and seen taken: the program has read the answers.
      run.Type("\x14");  // Ctrl-T
      ASSERT_TRUE(ScreenReaches(run, TextAt(25, 1, "1") && EntryAwaited(1)));
      run.Signal(SIGTSTP);
      EXPECT_TRUE(ScreenReaches(run, steady_bar)) << "while stopped";
      run.Signal(SIGCONT);
      EXPECT_TRUE(ScreenReaches(
          run, EntryAwaited(1) && Condition{"the underline again", [](const ScreenSnapshot& s) {
                                              return s.cursor_shape ==
                                                     TerminalCursorShape::Underline;
                                            }}));
    }
    c.end(run);
    ASSERT_TRUE(run.WaitExit(kWaitTimeout).has_value()) << run.Screen().Dump();
    const ScreenSnapshot screen = run.Screen();
    EXPECT_EQ(screen.cursor_shape, TerminalCursorShape::Bar) << screen.Dump();
    EXPECT_FALSE(screen.cursor_blink);
    EXPECT_TRUE(screen.cursor_visible);

    // Autowrap still off: a line longer than the terminal stays on its row.
    run.FeedTerminal("\x1b[H\x1b[2J" + std::string(100, 'w'));
    EXPECT_EQ(run.Screen().RowText(2), std::string(80, ' ')) << run.Screen().Dump();
  }
}

// GNU screen can't set the cursor's shape, but has a very visible cursor, which it passes
// on to the terminal around it: insert mode shows it, overwrite mode and the end the normal one.
TEST(TerminalRestoreTest, UnderGnuScreensTermInsertModeHasTheVeryVisibleCursor) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  SessionOptions options = SetupSession(folder);
  std::erase_if(options.environment, [](const std::string& entry) {
    return entry.starts_with("TERM=") || entry.starts_with("TMUX=") || entry.starts_with("STY=");
  });
  options.environment.push_back("TERM=screen");
  PtySession run(options);
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  // Whether `bytes` come in the output from `from` on, waited for as the output arrives.
  const auto sent_since = [&run](std::size_t from, const std::string& bytes) {
    for (int round = 0; round < 100; ++round) {
      const std::string transcript = run.Transcript();
      if (transcript.find(bytes, from) != std::string::npos) return true;
      const std::uint64_t seen = transcript.size();
      run.WaitFor(Condition{"more output",
                            [seen](const ScreenSnapshot& screen) {
                              return screen.bytes_received > seen;
                            }},
                  std::chrono::milliseconds(100));
    }
    return false;
  };
  std::size_t mark = run.Transcript().size();
  run.Type("\x1b[2~");  // Ins
  ASSERT_TRUE(sent_since(mark, "\x1b[34l"));
  mark = run.Transcript().size();
  run.Type("x\x1b[D");  // a character inserted, then Left: overwrite mode
  ASSERT_TRUE(sent_since(mark, "\x1b[34h"));
  run.Type("\x1b[2~");
  ASSERT_TRUE(sent_since(mark, "\x1b[34l"));
  run.Type(std::string(8, '\r') + "yn");  // the end, from insert mode
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0))) << run.Screen().Dump();
  const std::string bytes = run.Transcript();
  EXPECT_LT(bytes.rfind("\x1b[34l"), bytes.rfind("\x1b[34h")) << "the normal cursor at the end";
  EXPECT_EQ(bytes.find(" q"), std::string::npos) << "a cursor style sent to a terminal without one";
}

}  // namespace
}  // namespace dornake::e2e
