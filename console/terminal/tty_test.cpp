/*
 * Runs the terminal back end on the real system calls, with a pseudo-terminal in place of a user's
 * terminal. In each test PtyChild runs a function on the slave side, which reports short fixed
 * strings through Tell, while the test itself types keys, sends signals and reads settings, output
 * and wait status from outside. The tests read a report before they act, because a signal sent
 * before the host has started would find no handlers in place. What counts at the end is mostly
 * that the settings equal Found() again.
 */
#include "console/terminal/tty.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "console/model/console.h"
#include "console/render/renderer.h"
#include "console/terminal/terminal_host.h"
#include "console/terminal/terminal_reset.h"
#include "console/testing/fake_tty.h"
#include "console/testing/pty_child.h"

namespace dornake {
namespace {

using testing::CookedSettings;
using testing::PtyChild;
using testing::SameSettings;

// Looks at four flags rather than at everything RawSettings changes. That is enough to tell raw
// mode from Found(), and the plain signature lets WaitSettings take the function as its condition.
bool IsRaw(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (settings.c_oflag & OPOST) == 0;
}

// A shell's settings on a pty: what every end must give back.
termios Found() {
  termios found = CookedSettings();
  found.c_cflag = CS8 | CREAD;  // a pty keeps no parity
  return found;
}

// The odd `(void)!` is there because GCC still warns about an unused result of write when it is
// merely cast to void. The tests ask for an exact number of bytes, so what is told must keep its
// length on success and on failure alike.
void Tell(int report, std::string_view what) {
  (void)!write(report, what.data(), what.size());
}

// The host on the pty's slave side, standard input and output being the terminal too.
std::unique_ptr<TerminalHost> StartHost(int slave) {
  TerminalOptions options;
  options.tty_fd = slave;
  options.input_fd = slave;
  options.output_fd = slave;
  return TerminalHost::Start(SystemTty(), options);
}

// The program's side: the host on the terminal, the screen drawn, then a wait for a key.
int WaitForAKey(int slave, int report) {
  std::unique_ptr<TerminalHost> host = StartHost(slave);
  if (!host) return 2;
  Console console(*host);
  console.Locate(9, 43);
  console.Write("READY");
  host->Present(console.screen());
  // Told after Present, so a test that has read "R" knows that the host is up and the first
  // drawing has been handed over.
  Tell(report, "R");
  const std::optional<Key> key = console.ReadKey();
  // A missing key or one that is not a character becomes "?", which keeps the report at one byte
  // and makes the comparison fail at once instead of waiting.
  Tell(report, key && key->IsCharacter() ? std::string(1, static_cast<char>(key->code)) : "?");
  host->Restore(console.screen());
  return 0;
}

// Decodes a raw wait status for failure messages. A status that is neither a kill nor a stop is
// taken as an exit.
std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFSTOPPED(status)) return "stopped by signal " + std::to_string(WSTOPSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

TEST(TtySignalTest, ASignalThatEndsTheProgramHandsTheTerminalBackAsFound) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGABRT}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal);
    PtyChild child(Found(), WaitForAKey);
    ASSERT_EQ(child.Report(1), "R");
    ASSERT_TRUE(IsRaw(child.Settings()));
    // The mark leaves out what the host wrote while starting, so the reset sequence found later
    // must have been sent after the signal.
    const std::size_t mark = child.output().size();
    kill(child.pid(), signal);
    const std::optional<int> status = child.WaitStatus(false);
    ASSERT_TRUE(status) << "the program did not end";
    // The status must name the same signal: a handler that tidied up and then called exit would
    // hide from the parent how the program ended.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << Describe(*status);
    EXPECT_TRUE(SameSettings(child.Settings(), Found()));
    EXPECT_TRUE(child.WaitOutput(ResetSequence(TerminalTraits{}, FoundTerminal{}), mark, 1000));
  }
}

// Each watched signal is set with one call; one ignored by whoever started the program
// (nohup, a shell without job control) is ignored again at once, and while the host
// watches, sending it changes nothing: the terminal stays raw and the wait goes on.
TEST(TtySignalTest, ASignalIgnoredAtTheStartStaysIgnoredWhileWatched) {
  for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGTSTP, SIGWINCH}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal);
    PtyChild child(Found(), [signal](int slave, int report) {
      // Must come before StartHost, since the disposition in force at the start is what decides
      // whether the signal stays ignored.
      std::signal(signal, SIG_IGN);
      std::unique_ptr<TerminalHost> host = StartHost(slave);
      if (!host) return 2;
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      Tell(report, now.sa_handler == SIG_IGN ? "I" : "H");
      // Raised by the program in itself, so it has been dealt with by the time raise returns. "R"
      // after "I" shows that it neither ended nor stopped the program.
      raise(signal);
      Tell(report, "R");
      const std::optional<Key> key = Console(*host).ReadKey();
      Tell(report, key && key->IsCharacter() ? std::string(1, static_cast<char>(key->code)) : "?");
      return 0;
    });
    ASSERT_EQ(child.Report(2), "IR");
    EXPECT_TRUE(IsRaw(child.Settings()));
    kill(child.pid(), signal);
    // The key is typed after the second signal, so reading "k" shows that the wait outlived it.
    child.Type("k");
    EXPECT_EQ(child.Report(1), "k");
    const std::optional<int> status = child.WaitStatus(false);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
  }
}

TEST(TtySignalTest, AFaultOfTheProgramHandsTheTerminalBackBeforeItEnds) {
  PtyChild child(Found(), [](int slave, int report) {
    std::unique_ptr<TerminalHost> host = StartHost(slave);
    if (!host) return 2;
    Tell(report, "R");
    // A store to a read-only page: a real fault, which no sanitizer stops before it.
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 5;
    *static_cast<volatile int*>(page) = 1;
    // Reached if the store did not fault. The status would then be 0, which matches neither of the
    // ends accepted below.
    return 0;
  });
  ASSERT_EQ(child.Report(1), "R");
  const std::optional<int> status = child.WaitStatus(false);
  ASSERT_TRUE(status);
  // Killed by the fault, or ended by a sanitizer that reported it.
  EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) ||
              (WIFEXITED(*status) && WEXITSTATUS(*status) != 0))
      << Describe(*status);
  // Holds for both accepted ends, so a sanitizer's own exit must leave the settings as found too.
  EXPECT_TRUE(SameSettings(child.Settings(), Found()));
}

TEST(TtySignalTest, AStopHandsTheTerminalBackAndTheContinueTakesItAgainAndRedraws) {
  PtyChild child(Found(), WaitForAKey);
  ASSERT_EQ(child.Report(1), "R");
  kill(child.pid(), SIGTSTP);
  // Waiting for the stop itself matters: once the parent sees it, the handler has finished its
  // work, and the settings can be compared without a race.
  const std::optional<int> stopped = child.WaitStatus(true);
  ASSERT_TRUE(stopped && WIFSTOPPED(*stopped)) << (stopped ? Describe(*stopped) : "no stop");
  EXPECT_TRUE(SameSettings(child.Settings(), Found()));

  // Taken while the program is stopped, so "READY" after this mark can't be left over from the
  // first drawing.
  const std::size_t mark = child.output().size();
  kill(child.pid(), SIGCONT);
  // The program takes the terminal back some time after kill returns, hence a wait and not a
  // single look. It also has to come before the typing below: in line mode the kernel would hold
  // back a "k" that no Enter follows.
  EXPECT_TRUE(child.WaitSettings(IsRaw)) << "raw mode did not come back";
  EXPECT_TRUE(child.WaitOutput("READY", mark)) << "the screen was not drawn again";
  child.Type("k");
  EXPECT_EQ(child.Report(1), "k") << "the wait for a key went on";
  const std::optional<int> status = child.WaitStatus(false);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
  EXPECT_TRUE(SameSettings(child.Settings(), Found()));
}

TEST(TtySignalTest, AResizeDrawsTheScreenAgainAndTheWaitGoesOn) {
  PtyChild child(Found(), WaitForAKey);
  ASSERT_EQ(child.Report(1), "R");
  const std::size_t mark = child.output().size();
  // The signal is sent without changing the size of the pty, so the redraw must follow from the
  // notice alone, not from a difference in size.
  kill(child.pid(), SIGWINCH);
  EXPECT_TRUE(child.WaitOutput("READY", mark));
  child.Type("x");
  EXPECT_EQ(child.Report(1), "x");
  const std::optional<int> status = child.WaitStatus(false);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
}

TEST(TtySignalTest, ATerminalThatGoesAwayEndsTheProgramPromptlyAsAHangUp) {
  PtyChild child(Found(), WaitForAKey);
  ASSERT_EQ(child.Report(1), "R");
  child.CloseMaster();
  const std::optional<int> status = child.WaitStatus(false);
  ASSERT_TRUE(status) << "the program hung on a terminal that had gone";
  // Two ends are accepted: killed by SIGHUP, or an exit with the shell's convention for it, 128 +
  // 1 = 129.
  EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) ||
              (WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGHUP))
      << Describe(*status);
}

// The program's side of a child run: what the child finds, and the position after it.
int RunAChild(int slave, int report) {
  std::unique_ptr<TerminalHost> host = StartHost(slave);
  if (!host) return 2;
  Console console(*host);
  console.Locate(21, 1);
  // The lambda stands in for the child and runs in this same process, so the signals it sends
  // below reach the host's own handlers.
  const std::optional<Position> after = host->RunWithTerminalRestored(console.screen(), [&] {
    termios during{};
    tcgetattr(slave, &during);
    // All three flags must be set again for "F". One of them alone would not show that the found
    // settings are back.
    Tell(report, (during.c_lflag & (ICANON | ISIG | ECHO)) == (ICANON | ISIG | ECHO) ? "F" : "X");
    // Ctrl-C and Ctrl-\ typed while the child runs are the child's, not ours.
    kill(getpid(), SIGINT);
    kill(getpid(), SIGQUIT);
    // Reached if neither signal ended the program, which is what both do by default.
    Tell(report, "S");
  });
  char position[16];
  // Padded to five characters so that the test can ask for a fixed length: row 22, column 1 gives
  // "22;01", and no position gives "00;00".
  std::snprintf(position, sizeof position, "%02d;%02d", after ? after->row : 0,
                after ? after->column : 0);
  Tell(report, position);
  host->Restore(console.screen());
  return 0;
}

TEST(TtySignalTest, AChildRunsOnTheSettingsAsFoundAndItsCtrlCIsNotOurs) {
  PtyChild child(Found(), RunAChild);
  EXPECT_EQ(child.Report(2), "FS");
  // The test plays the terminal here and answers once the question has been seen. The answer names
  // row 22 while the program had located row 21, so the reported position must come from the
  // answer.
  ASSERT_TRUE(child.WaitOutput("\x1b[6n", 0)) << "no cursor position was asked for";
  child.Type("\x1b[22;1R");
  EXPECT_EQ(child.Report(5), "22;01");
  const std::optional<int> status = child.WaitStatus(false);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
  EXPECT_TRUE(SameSettings(child.Settings(), Found()));
}

TEST(RawSettingsTest, ARealTerminalTakesTheRawSettingsAndGivesThemBack) {
  PtyChild child(Found(), [](int slave, int report) {
    termios found{};
    tcgetattr(slave, &found);
    const termios raw = RawSettings(found);
    tcsetattr(slave, TCSADRAIN, &raw);
    termios now{};
    tcgetattr(slave, &now);
    // Read back and compared because tcsetattr reports success even when the terminal took just
    // some of the changes.
    Tell(report, SameSettings(now, raw) ? "=" : "!");
    tcsetattr(slave, TCSADRAIN, &found);
    return 0;
  });
  EXPECT_EQ(child.Report(1), "=");
  // The end is waited for first, so that the settings compared next are those left after the
  // program put them back.
  ASSERT_TRUE(child.WaitStatus(false));
  EXPECT_TRUE(SameSettings(child.Settings(), Found()));
}

}  // namespace
}  // namespace dornake
