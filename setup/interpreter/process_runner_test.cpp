#include "setup/interpreter/process_runner.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>

#include "process/file_size_signal.h"
#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake {
namespace {

using testing::BinaryDirectory;
using testing::ReadFileBytes;
using testing::TempDirectory;
namespace fs = std::filesystem;

// Records the calls made to it; starts fail with `start_error`, waits give the errors
// of `wait_errors` in turn, then 0.
class FakeRunner : public ProcessRunner {
 public:
  void HandInterruptsToChild() override { calls.push_back("hand"); }
  void TakeInterruptsBack() override { calls.push_back("back"); }
  int Start(const std::string& program, const std::vector<std::string>&,
            const std::vector<std::string>&, int& child) override {
    calls.push_back("start " + program);
    // The id is set even when the start fails, so a wait wrongly made after a failed start would
    // show up in the log as "wait 42".
    child = 42;
    return start_error;
  }
  int Wait(int child) override {
    calls.push_back("wait " + std::to_string(child));
    // Each wait uses up one scripted error; once they are gone, waits succeed, which ends the loop
    // in RunChild.
    if (waits_ < wait_errors.size()) return wait_errors[waits_++];
    return 0;
  }

  int start_error = 0;
  std::vector<int> wait_errors;
  std::vector<std::string> calls;

 private:
  std::size_t waits_ = 0;
};

std::string Calls(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + "; ";
  return text;
}

TEST(RunChild, TellsAFailedStartByItsCauseAndHandsTheInterruptsBack) {
  // Only ENOMEM and EAGAIN count as short memory. The expected log has no wait, since there is no
  // child to wait for, but it still has "back", which comes from the guard's destructor on the
  // early return.
  const std::map<int, ChildOutcome> cases = {
      {ENOMEM, ChildOutcome::NoMemory},    {EAGAIN, ChildOutcome::NoMemory},
      {ENOENT, ChildOutcome::NotStarted},  {EACCES, ChildOutcome::NotStarted},
      {ENOEXEC, ChildOutcome::NotStarted}, {E2BIG, ChildOutcome::NotStarted},
      {ENOTDIR, ChildOutcome::NotStarted},
  };
  for (const auto& [error, outcome] : cases) {
    FakeRunner runner;
    runner.start_error = error;
    EXPECT_EQ(RunChild(runner, "/x", {"/x"}, {}), outcome) << "errno " << error;
    EXPECT_EQ(Calls(runner.calls), "hand; start /x; back; ") << "errno " << error;
  }
}

TEST(RunChild, WaitsAgainWhenASignalBreaksTheWait) {
  // Only EINTR repeats the wait. Three EINTR errors give four waits, the fourth succeeding; ECHILD
  // ends the loop at once and still counts as Ended.
  const struct {
    std::vector<int> wait_errors;
    std::string calls;
  } cases[] = {
      {{}, "hand; start /x; wait 42; back; "},
      {{EINTR, EINTR, EINTR}, "hand; start /x; wait 42; wait 42; wait 42; wait 42; back; "},
      {{ECHILD}, "hand; start /x; wait 42; back; "},
      {{EINTR, ECHILD}, "hand; start /x; wait 42; wait 42; back; "},
  };
  for (const auto& c : cases) {
    FakeRunner runner;
    runner.wait_errors = c.wait_errors;
    EXPECT_EQ(RunChild(runner, "/x", {"/x"}, {}), ChildOutcome::Ended);
    EXPECT_EQ(Calls(runner.calls), c.calls);
  }
}

// The real runner starting the recorder, which writes down what it was given.
class RealRunChild : public ::testing::Test {
 protected:
  // Members are made in order of declaration, so work_ exists before the body moves into it. The
  // destructor moves out again before work_ is destroyed, so the process is not left standing in a
  // folder that is going away.
  RealRunChild() : old_folder_(fs::current_path()) { fs::current_path(work_.path()); }
  ~RealRunChild() override { fs::current_path(old_folder_); }

  ChildOutcome RunRecorder(std::vector<std::string> extra_environment = {}) {
    // The child gets exactly this list, as nothing of the test's own environment is added.
    // DORNAKE_RECORD comes first, which the argument test relies on when it matches the record as
    // one run of text.
    std::vector<std::string> environment{"DORNAKE_RECORD=" + record_.string()};
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    return RunChild(RealProcessRunner(), recorder_, {"recorder", "/C", "two words"}, environment);
  }
  std::string Record() const { return ReadFileBytes(record_); }

  TempDirectory work_;
  fs::path old_folder_;
  fs::path record_ = work_.path() / "record";
  std::string recorder_ = (BinaryDirectory() / "testing" / "dornake-recorder").string();
};

TEST_F(RealRunChild, GivesTheChildItsArgumentsEnvironmentAndWorkingFolder) {
  ASSERT_EQ(RunRecorder({"MARK=a b"}), ChildOutcome::Ended);
  const std::string record = Record();
  // The argument "two words" must arrive as one entry, which shows that no shell splits it. The
  // folder is compared in canonical form because the temporary path may lead through a symbolic
  // link.
  EXPECT_NE(record.find("arg:recorder\narg:/C\narg:two words\n"
                        "env:DORNAKE_RECORD=" +
                        record_.string() +
                        "\nenv:MARK=a b\ncwd:" + fs::canonical(work_.path()).string() + "\n"),
            std::string::npos)
      << record;
}

int interrupts_caught = 0;
void CountInterrupt(int) {
  ++interrupts_caught;
}

TEST_F(RealRunChild, InterruptsReachTheChildNotThisProgramWhileItRuns) {
  struct sigaction counting {};
  counting.sa_handler = CountInterrupt;
  struct sigaction old_interrupt {};
  sigaction(SIGINT, &counting, &old_interrupt);
  interrupts_caught = 0;

  // The recorder sends SIGINT and SIGQUIT to this process while it is waited for: with
  // the default action of SIGQUIT this test would end here.
  EXPECT_EQ(RunRecorder({"DORNAKE_INTERRUPT=1", "DORNAKE_EXIT=9"}), ChildOutcome::Ended);
  // A SIGINT that reached this process during the wait would have been dropped as ignored, not
  // held until later, so the counter stays at zero even after the old handler is back.
  EXPECT_EQ(interrupts_caught, 0);
  const std::string record = Record();
  EXPECT_NE(record.find("sigint:default\nsigquit:default\nsigchld-blocked:0\n"), std::string::npos)
      << record;

  // raise returns only after the handler has run, so the count can be checked on the next line.
  raise(SIGINT);
  EXPECT_EQ(interrupts_caught, 1) << "the handler of this program was not put back";
  sigaction(SIGINT, &old_interrupt, nullptr);
}

TEST_F(RealRunChild, AnInterruptIgnoredAtStartStaysIgnoredInTheChild) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_quit {};
  // SIGQUIT is already ignored when the runner saves the handling, so Start leaves it out of the
  // signals reset to default. SIGINT in the same record shows that the two are decided separately.
  sigaction(SIGQUIT, &ignore, &old_quit);
  EXPECT_EQ(RunRecorder(), ChildOutcome::Ended);
  sigaction(SIGQUIT, &old_quit, nullptr);
  const std::string record = Record();
  EXPECT_NE(record.find("sigint:default\nsigquit:ignored\n"), std::string::npos) << record;
}

TEST_F(RealRunChild, TheSizeLimitSignalTheRunIgnoresIsNotIgnoredByTheChild) {
  // Both starting states are needed: with only the default one, a runner that reset SIGXFSZ every
  // time would pass as well.
  for (const bool ignored_at_start : {false, true}) {
    SCOPED_TRACE(ignored_at_start ? "ignored at the start" : "default at the start");
    struct sigaction found {};
    struct sigaction start {};
    start.sa_handler = ignored_at_start ? SIG_IGN : SIG_DFL;
    sigaction(SIGXFSZ, &start, &found);
    {
      // The scope ends before the check below, so `after` shows what the destructor of `run` put
      // back.
      const IgnoredFileSizeSignal run;
      EXPECT_EQ(RunRecorder(), ChildOutcome::Ended);
    }
    struct sigaction after {};
    // One call does two things: it reinstates the handling found before the test and reads out
    // what was in force until then.
    sigaction(SIGXFSZ, &found, &after);
    EXPECT_EQ(after.sa_handler, start.sa_handler) << "not put back after the run";
    const std::string expected = ignored_at_start ? "sigxfsz:ignored\n" : "sigxfsz:default\n";
    EXPECT_NE(Record().find(expected), std::string::npos) << Record();
  }
}

TEST_F(RealRunChild, AProgramThatCannotBeStartedIsTold) {
  work_.Write("text", "not a program\n", fs::perms::owner_all);
  work_.Write("plain", "#!/bin/sh\nexit 0\n", fs::perms::owner_read | fs::perms::owner_write);
  const std::string folder = work_.path().string();
  // Each path fails for its own reason: no such file, a folder, a file in no executable format, a
  // script without execute permission, an empty path, and a path that runs through a plain file.
  for (const std::string& program : {folder + "/missing", folder, folder + "/text",
                                     folder + "/plain", std::string(), folder + "/text/below"}) {
    EXPECT_EQ(RunChild(RealProcessRunner(), program, {program}, {}), ChildOutcome::NotStarted)
        << program;
  }
}

// The user to become: the limit on processes does not bind root.
std::optional<passwd> Nobody() {
  const passwd* entry = getpwnam("nobody");
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

TEST_F(RealRunChild, NoRoomForAnotherProcessIsShortMemory) {
  const std::optional<passwd> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "no user nobody";
  // The limit and the change of user cannot be undone by an unprivileged process, so they are made
  // in a forked copy that reports through its exit status.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit none{0, 0};
    // The group is changed first, because after setuid the process no longer has the right to
    // change it. The codes 10 and 11 lie outside the ChildOutcome values 0 to 2, so a failed setup
    // cannot pass for an outcome.
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(10);
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(11);
    // _exit skips destructors and exit handlers, so the copy does not remove the temporary folder
    // its parent still uses. With no processes allowed, the start fails with EAGAIN, which
    // RunChild turns into NoMemory.
    _exit(static_cast<int>(RunChild(RealProcessRunner(), recorder_, {recorder_}, {})));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ChildOutcome::NoMemory));
}

}  // namespace
}  // namespace dornake
