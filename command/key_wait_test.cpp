#include "command/key_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <string_view>

#include "testing/pseudo_terminal.h"

namespace dornake::command {
namespace {

using namespace std::chrono_literals;

constexpr tcflag_t kLineModes = ICANON | ECHO | ISIG | IEXTEN;
constexpr std::string_view kPrompt = "Press a key";

// A pseudo-terminal in its usual line mode; the test types on the master side.
class KeyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tcgetattr(slave_, &usual_), 0);
    ASSERT_EQ(usual_.c_lflag & kLineModes, kLineModes);
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits until the prompt shows, as a user does before pressing the key; the terminal
  // is then out of its line mode.
  ::testing::AssertionResult Waiting() {
    ::testing::AssertionResult shown = Shows(kPrompt);
    if (!shown) return shown;
    termios now{};
    tcgetattr(slave_, &now);
    if ((now.c_lflag & kLineModes) != 0) {
      return ::testing::AssertionFailure()
             << "the prompt shows in line mode, lflag " << now.c_lflag;
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the terminal shows `text`. What is typed in line mode is echoed once the
  // terminal has taken it in: only then is it typed ahead.
  ::testing::AssertionResult Shows(std::string_view text) {
    std::string shown;
    pollfd output{master_, POLLIN, 0};
    while (shown.find(text) == std::string::npos) {
      if (poll(&output, 1, 10000) <= 0) {
        return ::testing::AssertionFailure()
               << "no \"" << text << "\"; the terminal showed \"" << shown << '"';
      }
      char buffer[64];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return ::testing::AssertionFailure() << "the terminal's output ended";
      shown.append(buffer, static_cast<std::size_t>(got));
    }
    return ::testing::AssertionSuccess();
  }

  void Wait() { WaitForKeyAt(slave_, slave_, kPrompt); }

  ::testing::AssertionResult SettingsPutBack() {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) return ::testing::AssertionFailure() << "tcgetattr failed";
    if (now.c_lflag != usual_.c_lflag || now.c_cc[VMIN] != usual_.c_cc[VMIN]) {
      return ::testing::AssertionFailure() << "lflag " << now.c_lflag << ", was " << usual_.c_lflag;
    }
    return ::testing::AssertionSuccess();
  }

  // What is left to read on the program's side.
  std::string Unread() {
    termios now{};
    tcgetattr(slave_, &now);
    termios raw = now;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string left;
    char buffer[64];
    for (ssize_t got; (got = read(slave_, buffer, sizeof buffer)) > 0;) {
      left.append(buffer, static_cast<std::size_t>(got));
    }
    tcsetattr(slave_, TCSANOW, &now);
    return left;
  }

  testing::PseudoTerminal terminal_;
  const int master_ = terminal_.master();
  const int slave_ = terminal_.slave();
  termios usual_{};
};

TEST_F(KeyWaitTest, OneKeyOfAnyKindEndsTheWaitAndTheSettingsComeBack) {
  // Ctrl-C is a key here, not a signal; an escape sequence is one key, taken whole.
  for (const std::string key : {"x", "\r", "\x03", "\x1b[A", "\x1bOP", "\x1b[1;5D"}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    std::future<void> wait = std::async(std::launch::async, [this] { Wait(); });
    ASSERT_TRUE(Waiting());
    Type(key);
    ASSERT_EQ(wait.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(SettingsPutBack());
    EXPECT_EQ(Unread(), "");
  }
}

TEST_F(KeyWaitTest, KeysTypedBeforeTheWaitDoNotEndIt) {
  Type("ab");
  ASSERT_TRUE(Shows("ab"));
  std::future<void> wait = std::async(std::launch::async, [this] { Wait(); });
  ASSERT_TRUE(Waiting());
  EXPECT_EQ(wait.wait_for(200ms), std::future_status::timeout) << "a key typed ahead ended it";
  Type("c");
  ASSERT_EQ(wait.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(SettingsPutBack());
  EXPECT_EQ(Unread(), "");
}

TEST_F(KeyWaitTest, ASignalDuringTheWaitPutsTheSettingsBackAndStillEndsTheProcess) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Wait();
      _exit(0);
    }
    ASSERT_TRUE(Waiting());
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(SettingsPutBack());
  }
}

TEST(KeyWait, ReturnsAtOnceWithoutATerminal) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  WaitForKeyAt(ends[0], ends[1], "Press a key");  // would block on the empty pipe if it read
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), -1) << "the prompt was written";
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace dornake::command
