#include "console/terminal/tty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <span>

#include "process/signal_policy.h"
#include "process/write_all.h"

namespace dornake {

namespace {

// The state the signal handlers work from. Written only while no handler of ours is
// installed, except the holder, which is a sig_atomic_t.
int g_fd = -1;
termios g_found{};
termios g_raw{};
std::array<char, 128> g_reset{};
std::size_t g_reset_size = 0;
int g_notice_read = -1;
int g_notice_write = -1;
volatile sig_atomic_t g_holder = static_cast<sig_atomic_t>(TerminalHolder::Nobody);
// The dispositions before the watch, one for each signal watched: kept small, since the
// pages of what a start-up writes are each a page fault.
constexpr std::size_t kWatchedCount =
    kEndingSignals.size() + kFaultSignals.size() + kNoticedSignals.size();
std::array<struct sigaction, kWatchedCount> g_previous{};

// The place of a watched signal's disposition; signal-safe.
struct sigaction& Previous(int signal) {
  std::size_t slot = 0;
  for (const auto& signals :
       {std::span<const int>(kEndingSignals), std::span<const int>(kFaultSignals),
        std::span<const int>(kNoticedSignals)}) {
    for (const int each : signals) {
      if (each == signal) return g_previous[slot];
      ++slot;
    }
  }
  return g_previous[0];  // never: only watched signals have our handlers
}

// Whether the signal was ignored when it was watched: it stays so.
bool WasIgnored(int signal) {
  return Previous(signal).sa_handler == SIG_IGN;
}

bool ProgramHolds() {
  return g_holder == static_cast<sig_atomic_t>(TerminalHolder::Program);
}

// Signal-safe from here to the handlers' end. The reset bytes have a loop of their own
// here, so that nothing a handler runs lies outside this stretch of code.
void HandBack() {
  if (!ProgramHolds()) return;
  std::size_t sent = 0;
  while (sent < g_reset_size) {
    const ssize_t put = write(g_fd, g_reset.data() + sent, g_reset_size - sent);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    sent += static_cast<std::size_t>(put);
  }
  tcsetattr(g_fd, TCSANOW, &g_found);
}

void Notice(char what) {
  if (g_notice_write >= 0) (void)!write(g_notice_write, &what, 1);
}

bool ContinuedInBackground() {
  const pid_t foreground = tcgetpgrp(g_fd);
  return foreground > 0 && foreground != getpgrp();
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void Unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The signal again, under the disposition it had before we watched it.
void ActAsBefore(int signal) {
  sigaction(signal, &Previous(signal), nullptr);
  Unblock(signal);
  raise(signal);
}

void OnEndingSignal(int signal) {
  if (WasIgnored(signal)) return;
  const int saved_errno = errno;
  // While a child runs, Ctrl-C and Ctrl-\ are the child's business; a caught signal is
  // reset to the default in the child by exec, so the child still acts on them.
  if (g_holder == static_cast<sig_atomic_t>(TerminalHolder::Child) &&
      IsOneOf(kChildsKeyboardSignals, signal)) {
    errno = saved_errno;
    return;
  }
  HandBack();
  ActAsBefore(signal);
  errno = saved_errno;
}

void OnFault(int signal, siginfo_t* info, void*) {
  if (WasIgnored(signal) && (info == nullptr || info->si_code <= 0)) return;
  HandBack();
  if (info == nullptr || info->si_code <= 0) {
    ActAsBefore(signal);  // sent by a process: no instruction to run again
    return;
  }
  sigaction(signal, &Previous(signal), nullptr);
}

void OnContinue(int signal) {
  if (WasIgnored(signal)) return;
  const int saved_errno = errno;
  if (ProgramHolds() && !ContinuedInBackground()) tcsetattr(g_fd, TCSANOW, &g_raw);
  Notice('C');
  errno = saved_errno;
}

void OnStop(int signal) {
  if (WasIgnored(signal)) return;
  const int saved_errno = errno;
  HandBack();
  Install(signal, SIG_DFL);
  Unblock(signal);
  raise(signal);  // stops here until SIGCONT, whose handler takes raw mode back
  Install(signal, OnStop);
  errno = saved_errno;
}

void OnWindowChange(int signal) {
  if (WasIgnored(signal)) return;
  const int saved_errno = errno;
  Notice('W');
  errno = saved_errno;
}

// Our handler for `signal`, and the flags it is installed with.
struct sigaction HandlerFor(int signal) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (IsOneOf(kFaultSignals, signal)) {
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
  } else if (signal == SIGTSTP) {
    action.sa_handler = OnStop;
  } else if (signal == SIGCONT) {
    action.sa_handler = OnContinue;
  } else if (signal == SIGWINCH) {
    action.sa_handler = OnWindowChange;
  } else {
    action.sa_handler = OnEndingSignal;
  }
  return action;
}

// One call sets the handler and gives the disposition before it. A signal ignored by
// whoever started us (nohup, a shell without job control) is ignored again at once; one
// that comes in between finds it ignored in the handler (WasIgnored) and does nothing.
void Watch(int signal) {
  struct sigaction& previous = Previous(signal);
  const struct sigaction ours = HandlerFor(signal);
  if (sigaction(signal, &ours, &previous) == 0 && previous.sa_handler == SIG_IGN) {
    sigaction(signal, &previous, nullptr);
  }
}

bool Ours(const struct sigaction& action) {
  return action.sa_handler == OnEndingSignal || action.sa_handler == OnStop ||
         action.sa_handler == OnContinue || action.sa_handler == OnWindowChange ||
         action.sa_sigaction == OnFault;
}

template <typename Each>
void ForEachWatched(Each each) {
  for (int signal : kEndingSignals) each(signal);
  for (int signal : kFaultSignals) each(signal);
  for (int signal : kNoticedSignals) each(signal);
}

class SystemCalls : public Tty {
 public:
  int Open(const char* path, int flags) override { return open(path, flags); }
  int Close(int fd) override { return close(fd); }
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return read(fd, buffer, size); }
  ssize_t Write(int fd, const void* bytes, std::size_t size) override {
    return write(fd, bytes, size);
  }
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override {
    return poll(fds, count, timeout_ms);
  }
  int GetAttributes(int fd, termios& settings) override { return tcgetattr(fd, &settings); }
  int SetAttributes(int fd, int when, const termios& settings) override {
    int result;
    do {
      result = tcsetattr(fd, when, &settings);
    } while (result < 0 && errno == EINTR);
    return result;
  }
  int FlushInput(int fd) override { return tcflush(fd, TCIFLUSH); }
  int WindowSize(int fd, winsize& size) override { return ioctl(fd, TIOCGWINSZ, &size); }
  bool IsTerminal(int fd) override { return isatty(fd) == 1; }
  bool SameTerminal(int a, int b) override {
    // "/dev/tty" is a device of its own; it and the terminal it stands for are known by
    // the session that both belong to, and a session has one controlling terminal. Only
    // terminals have a session: where both have this one, nothing more need be asked.
    const pid_t session = tcgetsid(a);
    if (session > 0 && session == tcgetsid(b)) return true;
    struct stat first {};
    struct stat second {};
    return IsTerminal(a) && IsTerminal(b) && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
           S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
  }
  bool InBackground(int fd) override {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground > 0 && foreground != getpgrp();
  }
  long long Milliseconds() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  int WatchSignals(const SignalGuard& guard) override {
    int notice[2];
    if (pipe2(notice, O_CLOEXEC | O_NONBLOCK) < 0) return -1;
    g_fd = guard.fd;
    g_found = guard.found;
    g_raw = guard.raw;
    g_reset_size = std::min(guard.reset.size(), g_reset.size());
    std::copy_n(guard.reset.begin(), g_reset_size, g_reset.begin());
    g_notice_read = notice[0];
    g_notice_write = notice[1];
    g_holder = static_cast<sig_atomic_t>(TerminalHolder::Program);
    ForEachWatched(Watch);
    return g_notice_read;
  }

  void SetHolder(TerminalHolder holder) override { g_holder = static_cast<sig_atomic_t>(holder); }

  void SetResetSequence(std::string_view reset) override {
    // No handler may run while the bytes it sends are half copied.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    g_reset_size = std::min(reset.size(), g_reset.size());
    std::copy_n(reset.begin(), g_reset_size, g_reset.begin());
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }

  void ForgetSignals() override {
    g_holder = static_cast<sig_atomic_t>(TerminalHolder::Nobody);
    ForEachWatched([](int signal) {
      struct sigaction current {};
      sigaction(signal, nullptr, &current);
      if (Ours(current)) sigaction(signal, &Previous(signal), nullptr);
    });
    if (g_notice_read >= 0) close(g_notice_read);
    if (g_notice_write >= 0) close(g_notice_write);
    g_notice_read = g_notice_write = -1;
  }

  [[noreturn]] void EndAsSignal(int signal) override {
    ForgetSignals();
    Install(signal, SIG_DFL);
    Unblock(signal);
    raise(signal);
    _exit(128 + signal);
  }
};

}  // namespace

Tty& SystemTty() {
  static SystemCalls calls;
  return calls;
}

bool TryAgain(Tty& tty, int error) {
  constexpr int kShortWaitMs = 10;
  if (error == EINTR) return true;
  if (error != EAGAIN && error != EWOULDBLOCK && error != ENOMEM) return false;
  tty.Poll(nullptr, 0, kShortWaitMs);
  return true;
}

int MillisecondsLeft(Tty& tty, long long deadline) {
  return static_cast<int>(std::max(0LL, deadline - tty.Milliseconds()));
}

bool WriteAll(Tty& tty, int fd, std::string_view bytes) {
  return WriteEveryByte(bytes, [&](const std::uint8_t* data, std::size_t size) -> ssize_t {
           const ssize_t put = tty.Write(fd, data, size);
           if (put >= 0) return put;
           const int error = errno;
           if (error != EAGAIN && error != EWOULDBLOCK) return -error;
           // Set non-blocking by another program sharing it: wait until it takes more.
           pollfd writable{fd, POLLOUT, 0};
           return tty.Poll(&writable, 1, -1) >= 0 || errno == EINTR ? -EINTR : -error;
         }) == 0;
}

void AsTyped(std::string& bytes, const termios& found) {
  if ((found.c_iflag & ICRNL) == 0 || (found.c_iflag & IGNCR) != 0) return;
  std::replace(bytes.begin(), bytes.end(), '\n', '\r');
}

termios RawSettings(const termios& found) {
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= static_cast<tcflag_t>(CS8);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace dornake
