/*
 * Checks what is learned of the terminal from environment variables, and which console host is
 * opened when a process has no terminal. The two table tests set the variables through a scoped
 * guard, read the environment while it lives and compare, so that no row leaks into the next. The
 * last test needs a process outside any terminal session, so it opens the host in a forked
 * grandchild that sends its findings back as single letters.
 */
#include "console/terminal/open_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "console/model/screen.h"
#include "console/terminal/offscreen_host.h"
#include "console/testing/pty_child.h"

namespace dornake {
namespace {

// Sets environment variables for one scope and puts the old values back after it.
class ScopedEnvironment {
 public:
  // A value of nullopt means the variable is to be absent, which is not the same as set to an
  // empty string.
  explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // Copied into a string before Set runs, since changing the environment may invalidate the
      // pointer getenv gave.
      saved_[name] = old == nullptr ? std::nullopt : std::optional<std::string>(old);
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    // A variable that was absent before was saved as nullopt, so it is unset again here.
    for (const auto& [name, value] : saved_) Set(name, value);
  }

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// LC_ALL outranks LANG even when it names no character set: in the last row en_XX hides LANG's
// C.UTF-8, so utf8 is expected to be false.
TEST(TerminalEnvironmentTest, ColoursAndCharacterSetComeFromTheEnvironment) {
  using Value = std::optional<std::string>;
  struct Case {
    Value colorterm;
    Value lc_all;
    Value lang;
    bool truecolor;
    bool utf8;
  };
  const Case cases[] = {
      {"truecolor", "C.UTF-8", {}, true, true},
      {"24bit", "C", {}, true, false},
      {"yes", {}, "C.UTF-8", false, true},
      {{}, {}, "POSIX", false, false},
      {{}, {}, {}, false, false},
      {{}, "xx_XX.UTF-8", {}, false, true},  // named but not installed
      {{}, "xx_XX.ISO-8859-1", {}, false, false},
      {{}, {}, "C.utf8", false, true},
      {{}, "en_XX", "C.UTF-8", false, false},  // no character set named, not installed
  };
  // Passing null only queries the locale. The name is copied because a later setlocale call may
  // overwrite the string returned.
  const std::string locale_before = std::setlocale(LC_CTYPE, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "COLORTERM " << c.colorterm.value_or("(unset)") << ", LC_ALL "
                 << c.lc_all.value_or("(unset)") << ", LANG " << c.lang.value_or("(unset)"));
    // LC_CTYPE is cleared because it ranks above LANG: a value inherited from the machine running
    // the tests would decide the rows that set only LANG.
    ScopedEnvironment environment({{"COLORTERM", c.colorterm},
                                   {"LC_ALL", c.lc_all},
                                   {"LC_CTYPE", std::nullopt},
                                   {"LANG", c.lang},
                                   {"TERM", "rxvt-unicode"}});
    const TerminalEnvironment found = ReadTerminalEnvironment();
    EXPECT_EQ(found.truecolor, c.truecolor);
    EXPECT_EQ(found.utf8, c.utf8);
    EXPECT_EQ(found.term, "rxvt-unicode");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), locale_before) << "the locale was left changed";
  }
}

// The rows fit this order: TMUX set gives true, then a TERM ending in -bce gives true, then a
// screen TERM or a set STY gives false, and the rest give true. So xterm-256color is true alone
// but false with STY.
TEST(TerminalEnvironmentTest, GnuScreenErasesInTheDefaultColoursUnlessItSaysOtherwise) {
  using Value = std::optional<std::string>;
  struct Case {
    Value term;
    Value sty;   // set by GNU screen in its windows
    Value tmux;  // set by tmux in its panes
    bool background_erase;
  };
  const Case cases[] = {
      {"xterm-256color", {}, {}, true},
      {"linux", {}, {}, true},
      {"rxvt-unicode-256color", {}, {}, true},
      {{}, {}, {}, true},
      {"screen", {}, {}, false},
      {"screen.xterm-256color", "1234.pts-0.host", {}, false},
      {"screen-256color", {}, {}, false},
      {"screen-bce", {}, {}, true},
      {"screen-256color-bce", "1234.pts-0.host", {}, true},
      {"xterm-256color", "1234.pts-0.host", {}, false},  // screen told to name another terminal
      {"screen-256color", {}, "/tmp/tmux-0/default,77,0", true},
      {"tmux-256color", "1234.pts-0.host", "/tmp/tmux-0/default,77,0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "TERM " << c.term.value_or("(unset)") << ", STY " << c.sty.value_or("(unset)")
                 << ", TMUX " << c.tmux.value_or("(unset)"));
    // All three are set or cleared for each row, so the result is the same when the tests
    // themselves run inside tmux or screen.
    ScopedEnvironment environment({{"TERM", c.term}, {"STY", c.sty}, {"TMUX", c.tmux}});
    EXPECT_EQ(ReadTerminalEnvironment().background_erase, c.background_erase);
  }
}

TEST(OpenConsoleHostTest, WithoutATerminalTheConsoleIsKeptOffScreenAndNeverWaitsForOne) {
  testing::PtyChild child(termios{}, [](int, int report) {
    // A new session has no controlling terminal, as under cron; a group leader can't
    // start one, so a child of ours does.
    const pid_t pid = fork();
    if (pid == 0) {
      if (setsid() < 0) _exit(2);
      const int nothing = open("/dev/null", O_RDONLY);
      // Reading /dev/null meets end of file at once, so WaitKey can return without a key instead
      // of blocking.
      dup2(nothing, STDIN_FILENO);
      std::unique_ptr<ConsoleHost> host = OpenConsoleHost();
      const bool offscreen = dynamic_cast<OffscreenHost*>(host.get()) != nullptr;
      Screen screen;
      const bool ended = !host->WaitKey(screen).has_value();
      (void)!write(report, offscreen ? "O" : "T", 1);
      (void)!write(report, ended ? "E" : "K", 1);
      // Leaves without running the exit handlers and buffer flushes copied from the parent by
      // fork.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Passes on 2 when setsid failed, and gives 3 when the grandchild was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
  });
  // O stands for the off-screen host and E for a wait that ended without a key.
  EXPECT_EQ(child.Report(2), "OE");
  const std::optional<int> status = child.WaitStatus(false);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace dornake
