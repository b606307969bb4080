/*
 * Forks a child onto a new pseudo-terminal and follows it from the master side. The waiting
 * methods look for their condition, then let Pump gather terminal output and reports for a short
 * slice, and look again until the deadline. Reading all the while keeps the child from blocking on
 * a full terminal while the test waits for something else. WaitStatus records in `reaped_` that
 * the child is gone, which the destructor relies on.
 */
#include "console/testing/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "testing/pseudo_terminal.h"

namespace dornake::testing {

namespace {

// Changed settings or a stopped child do not wake poll, so this bounds how late they are noticed.
constexpr int kSliceMs = 20;

long long Now() {
  timespec now{};
  // The monotonic clock keeps deadlines right when the system's time is set.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

PtyChild::PtyChild(const termios& settings, Body body) {
  testing::PseudoTerminal terminal(25, 80, &settings);
  master_ = terminal.TakeMaster();
  const int slave = terminal.TakeSlave();
  int report[2];
  if (pipe2(report, O_CLOEXEC) < 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // With a copy of the master left open in the child, CloseMaster in the parent would not hang
    // up the terminal.
    close(master_);
    close(report[0]);
    setpgid(0, 0);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    int status = 3;
    try {
      status = body(slave, report[1]);
    } catch (...) {
      // Tells a body that threw from one that returned, as long as bodies do not return 4
      // themselves.
      status = 4;
    }
    // Skips exit handlers and the flushing of stdio buffers, both inherited from the parent by the
    // fork.
    _exit(status);
  }
  close(slave);
  // While the parent held this end, the report pipe would show no end after the child's exit.
  close(report[1]);
  report_ = report[0];
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyChild::~PtyChild() {
  // A reaped pid may already belong to another process, so it must not be killed. SIGKILL ends a
  // stopped child too, so the wait returns.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (report_ >= 0) close(report_);
}

termios PtyChild::Settings() const {
  termios settings{};
  // Asked through the master. If that fails, as after CloseMaster, the settings come back all
  // zero.
  tcgetattr(master_, &settings);
  return settings;
}

void PtyChild::Pump(int timeout_ms) {
  pollfd watched[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
  if (poll(watched, 2, timeout_ms) <= 0) return;
  char chunk[4096];
  if ((watched[0].revents & POLLIN) != 0) {
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got > 0) output_.append(chunk, static_cast<std::size_t>(got));
  }
  // A closed pipe may show POLLHUP alone. The read then gives 0 and `report_` becomes -1, which
  // poll skips; left open, it would end each later poll at once.
  if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
    const ssize_t got = read(report_, chunk, sizeof chunk);
    if (got > 0) {
      reported_.append(chunk, static_cast<std::size_t>(got));
    } else {
      close(report_);
      report_ = -1;
    }
  }
}

std::string PtyChild::Report(std::size_t count, int timeout_ms) {
  const long long deadline = Now() + timeout_ms;
  while (reported_.size() < report_taken_ + count && Now() < deadline) Pump(kSliceMs);
  // Each byte is given once: after "abc", a count of 2 gives "ab", and the next gives "c" if the
  // time runs out.
  const std::string taken = reported_.substr(report_taken_, count);
  report_taken_ += taken.size();
  return taken;
}

bool PtyChild::WaitOutput(std::string_view text, std::size_t from, int timeout_ms) {
  const long long deadline = Now() + timeout_ms;
  for (;;) {
    if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
    if (Now() >= deadline) return false;
    Pump(kSliceMs);
  }
}

bool PtyChild::WaitSettings(const std::function<bool(const termios&)>& condition, int timeout_ms) {
  const long long deadline = Now() + timeout_ms;
  for (;;) {
    if (condition(Settings())) return true;
    if (Now() >= deadline) return false;
    Pump(kSliceMs);
  }
}

std::optional<int> PtyChild::WaitStatus(bool stops, int timeout_ms) {
  const long long deadline = Now() + timeout_ms;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG | (stops ? WUNTRACED : 0));
    if (done == pid_) {
      // A stopped child is still there, so it stays unreaped and the destructor will kill it.
      if (WIFEXITED(status) || WIFSIGNALED(status)) reaped_ = true;
      return status;
    }
    if (Now() >= deadline) return std::nullopt;
    if (master_ >= 0) {
      Pump(kSliceMs);
    } else {
      poll(nullptr, 0, kSliceMs);
    }
  }
}

void PtyChild::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) return;
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtyChild::CloseMaster() {
  close(master_);
  // Makes Pump skip the terminal and keeps the destructor from closing the descriptor again.
  master_ = -1;
}

}  // namespace dornake::testing
