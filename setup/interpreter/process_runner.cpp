#include "setup/interpreter/process_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "process/signal_policy.h"
#include "process/process_strings.h"
#include "process/file_size_signal.h"

namespace dornake {

namespace {

class SystemProcessRunner : public ProcessRunner {
 public:
  void HandInterruptsToChild() override {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kChildsKeyboardSignals.size(); ++i) {
      sigaction(kChildsKeyboardSignals[i], &ignore, &saved_[i]);
    }
    // While SIGCHLD is blocked, a handler for it in this process cannot run and collect the child
    // before Wait does. The earlier mask is kept both for TakeInterruptsBack and for the child.
    sigset_t child_signal;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_signal, &saved_mask_);
  }

  void TakeInterruptsBack() override {
    for (std::size_t i = 0; i < kChildsKeyboardSignals.size(); ++i) {
      sigaction(kChildsKeyboardSignals[i], &saved_[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
  }

  int Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, int& child) override {
    posix_spawnattr_t attributes;
    if (int error = posix_spawnattr_init(&attributes); error != 0) return error;
    // The ignored interrupts of the wait and the ignored size-limit signal of the run
    // are not the child's: it gets what this process had before (a handler becomes the
    // default across exec anyway).
    sigset_t defaults;
    sigemptyset(&defaults);
    for (std::size_t i = 0; i < kChildsKeyboardSignals.size(); ++i) {
      if (saved_[i].sa_handler != SIG_IGN) sigaddset(&defaults, kChildsKeyboardSignals[i]);
    }
    AddChildsFileSizeDefault(defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &saved_mask_);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const NullEndedArray argv(arguments);
    const NullEndedArray envp(environment);
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (error == 0) child = pid;
    return error;
  }

  int Wait(int child) override {
    int status = 0;
    return waitpid(child, &status, 0) == -1 ? errno : 0;
  }

 private:
  std::array<struct sigaction, kChildsKeyboardSignals.size()> saved_{};
  sigset_t saved_mask_{};
};

// Hands the interrupts back on every way out of RunChild.
class InterruptsHandedOver {
 public:
  explicit InterruptsHandedOver(ProcessRunner& runner) : runner_(runner) {
    runner_.HandInterruptsToChild();
  }
  ~InterruptsHandedOver() { runner_.TakeInterruptsBack(); }
  InterruptsHandedOver(const InterruptsHandedOver&) = delete;
  InterruptsHandedOver& operator=(const InterruptsHandedOver&) = delete;

 private:
  ProcessRunner& runner_;
};

}  // namespace

ProcessRunner& RealProcessRunner() {
  static SystemProcessRunner runner;
  return runner;
}

ChildOutcome RunChild(ProcessRunner& runner, const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  InterruptsHandedOver handed_over(runner);
  int child = 0;
  const int error = runner.Start(program, arguments, environment, child);
  // EAGAIN is what a reached process limit gives, so it counts as a shortage just as ENOMEM does.
  if (error == ENOMEM || error == EAGAIN) return ChildOutcome::NoMemory;
  if (error != 0) return ChildOutcome::NotStarted;
  // Any other failure of the wait (ECHILD: someone else took the child's end) means
  // there is nothing left to wait for.
  while (runner.Wait(child) == EINTR) {
  }
  return ChildOutcome::Ended;
}

}  // namespace dornake
