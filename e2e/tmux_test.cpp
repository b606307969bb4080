// The program inside tmux, a second real terminal emulator: a tmux client runs in the
// harness's pseudo-terminal, so that what is typed reaches tmux as a person's keys do,
// escape time and all, and what tmux draws is read back through libvterm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/run_program.h"

namespace dornake::e2e {
namespace {

using namespace std::chrono_literals;

// No status line, so that the pane is the whole window; tmux's default escape time. The
// server ends with its one client, even where the kill at the end of the test can't reach it.
constexpr std::string_view kConfiguration =
    "set -g status off\n"
    "set -g escape-time 500\n"
    "set -g exit-unattached on\n";

constexpr std::string_view kReady = "ready for the program";
// The shell of the pane says so when the program has ended, and waits, so that the pane
// (a dead one hides its cursor) shows what the program handed back.
constexpr std::string_view kEnded = "the program has ended";

// The tmux server that the session starts outlives its client, and the shell of its pane
// waits for a line: both end with the server, when the test's scope ends.
class TmuxServer {
 public:
  explicit TmuxServer(std::string socket) : socket_(std::move(socket)) {}
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;
  ~TmuxServer() {
    testing::RunProgram("/usr/bin/tmux", {"tmux", "-S", socket_, "kill-server"}, {}, "/");
  }

 private:
  std::string socket_;
};

class TmuxTest : public ::testing::Test {
 protected:
  SessionOptions InTmux(const testing::TempDirectory& folder, TerminalSize size) {
    folder.Write("tmux.conf", kConfiguration);
    SessionOptions options = SetupSession(folder);
    options.program = "/usr/bin/tmux";
    // A server of its own, so that no other tmux is touched; the program starts after
    // Enter, once the cursor's look before it has been seen.
    options.arguments = {"-S",
                         folder.File("tmux.socket"),
                         "-f",
                         folder.File("tmux.conf"),
                         "new-session",
                         "sh",
                         "-c",
                         "echo '" + std::string(kReady) + "'; read line; " + SetupProgram() +
                             "; echo '" + std::string(kEnded) + "'; read line"};
    options.size = size;
    return options;
  }
};

TEST_F(TmuxTest, EscThenTypingReplacesTheValueAndTheCursorIsHandedBack) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const TmuxServer server(folder.File("tmux.socket"));
  PtySession run(InTmux(folder, {30, 120}));
  ASSERT_TRUE(ScreenReaches(run, ScreenContains(std::string(kReady))));
  const ScreenSnapshot before = run.Screen();
  run.Type("\r");
  ASSERT_TRUE(ScreenReaches(run, TextAt(16, 43, kFixtureSettings[7]) && EntryAwaited(1)));
  EXPECT_EQ(Differences(ExpectedForm(kFixtureSettings), Cropped(run.Screen(), 25, 80)), "")
      << run.Screen().Dump();

  // A character, then Esc and the new value a moment later, well within tmux's escape
  // time: tmux sends Esc and "n" in one piece, as it would send Alt-n. The entry is
  // written over the value shown, so the old text stays visible beyond it.
  run.Type("x");
  ASSERT_TRUE(ScreenReaches(run, TextAt(9, 43, "xornake") && CursorAt(9, 44)));
  const int bells = run.Screen().bells;
  run.Type("\x1b");
  std::this_thread::sleep_for(50ms);
  run.Type("new");
  ASSERT_TRUE(ScreenReaches(run, TextAt(9, 43, "newnake") && CursorAt(9, 46)));
  EXPECT_EQ(run.Screen().bells, bells) << "Esc and n taken for Alt-n";
  SettingTexts shown = kFixtureSettings;
  shown[0] = "newnake Lawn & Garden Supply";

  const std::uint64_t drawn = run.BytesReceived();
  run.Resize({40, 100});
  const Condition redrawn{
      "the form drawn again at 100x40", [&](const ScreenSnapshot& screen) {
        return screen.bytes_received > drawn && screen.columns() == 100 &&
               Differences(ExpectedForm(shown), Cropped(screen, 25, 80)).empty() &&
               screen.cursor == ScreenPosition{9, 46};
      }};
  EXPECT_TRUE(ScreenReaches(run, redrawn)) << run.Screen().Dump();

  run.Type("\r" + std::string(7, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  run.Type("yn");
  ASSERT_TRUE(ScreenReaches(run, ScreenContains(std::string(kEnded))));
  SettingTexts saved = kFixtureSettings;
  saved[0] = "new";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));

  const ScreenSnapshot after = run.Screen();
  EXPECT_EQ(after.cursor_visible, before.cursor_visible) << after.Dump();
  EXPECT_EQ(after.cursor_shape, before.cursor_shape) << after.Dump();
  EXPECT_EQ(after.cursor_blink, before.cursor_blink) << after.Dump();
}

// Whether tmux has the pane's keypad in application mode.
std::string KeypadFlag(const testing::TempDirectory& folder) {
  return testing::RunProgram("/usr/bin/tmux",
                             {"tmux", "-S", folder.File("tmux.socket"), "display-message", "-p",
                              "#{keypad_flag}"},
                             {}, "/")
      .out;
}

// tmux gives the pane keypad Enter as a line feed, Ctrl-J's code, unless the keypad is in
// application mode: in the run it is, so that keypad Enter ends an entry, the keypad's
// digits type digits and Ctrl-J still does nothing; the shell gets the keypad back.
TEST_F(TmuxTest, KeypadEnterEndsAnEntryAndTheKeypadIsHandedBack) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const TmuxServer server(folder.File("tmux.socket"));
  PtySession run(InTmux(folder, {25, 80}));
  ASSERT_TRUE(ScreenReaches(run, ScreenContains(std::string(kReady))));
  run.Type("\r");
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  EXPECT_EQ(KeypadFlag(folder), "1\n");
  // The keys as an xterm sends them to tmux, which keeps its keypad in application mode:
  // keypad 1 and 2 without NumLock, Ctrl-J, keypad Enter.
  constexpr std::string_view kKeypadEnter = "\x1bOM";
  run.Type("ab\x1bOq\x1bOr\n");
  ASSERT_TRUE(ScreenReaches(run, TextAt(9, 43, "ab12") && CursorAt(9, 47)));
  run.Type(kKeypadEnter);
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(2)));
  std::string rest;
  for (int n = 2; n <= 8; ++n) rest += kKeypadEnter;
  run.Type(rest);
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  run.Type("yn");
  ASSERT_TRUE(ScreenReaches(run, ScreenContains(std::string(kEnded))));
  SettingTexts saved = kFixtureSettings;
  saved[0] = "ab12";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));
  EXPECT_EQ(KeypadFlag(folder), "0\n");
}

}  // namespace
}  // namespace dornake::e2e
