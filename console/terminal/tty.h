#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace dornake {

// What a signal handler needs to hand the terminal back on its own: the terminal, its
// settings as found and in raw mode, and the fixed bytes that reset colours and cursor.
struct SignalGuard {
  int fd = -1;
  termios found{};
  termios raw{};
  std::string_view reset;
};

// Who holds the terminal, as the signal handlers see it.
enum class TerminalHolder {
  Program,  // raw mode: a signal that ends or stops the program hands the terminal back
  Child,    // handed back while a child runs: Ctrl-C and Ctrl-\ are the child's
  Nobody,   // the run has ended: signals act as they would without us
};

// The operating system under the terminal back end, one call per system call, so that
// tests can put a fault in the place of any of them. Failures give -1 and set errno.
class Tty {
 public:
  virtual ~Tty() = default;

  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* bytes, std::size_t size) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeout_ms) = 0;
  virtual int GetAttributes(int fd, termios& settings) = 0;
  virtual int SetAttributes(int fd, int when, const termios& settings) = 0;
  virtual int FlushInput(int fd) = 0;
  virtual int WindowSize(int fd, winsize& size) = 0;
  virtual bool IsTerminal(int fd) = 0;
  // Whether both descriptors are one and the same terminal device.
  virtual bool SameTerminal(int a, int b) = 0;
  // Whether another process group holds the terminal's foreground (false when the
  // terminal can't tell, as one that is not our controlling terminal).
  virtual bool InBackground(int fd) = 0;
  // A monotonic clock.
  virtual long long Milliseconds() = 0;

  // From now on the ending signals and the faults of signal_policy.h first hand the
  // terminal back (the reset bytes, the found settings) and then act as they did before,
  // but for the child's keyboard signals while a child holds the terminal. SIGTSTP hands
  // it back and stops; SIGCONT puts raw mode back. SIGWINCH and SIGCONT are noticed: a
  // byte ('W' or 'C') can then be read from the descriptor given back (-1 on failure).
  // Signals ignored at the start stay ignored.
  virtual int WatchSignals(const SignalGuard& guard) = 0;
  virtual void SetHolder(TerminalHolder holder) = 0;
  // The reset bytes that the handlers send from now on (once the terminal has said what
  // it had, they give that back).
  virtual void SetResetSequence(std::string_view reset) = 0;
  // The dispositions found again, and the notice descriptor closed.
  virtual void ForgetSignals() = 0;
  // Ends the program as `signal` would; for a terminal that went away.
  [[noreturn]] virtual void EndAsSignal(int signal) = 0;
};

// The real system calls.
Tty& SystemTty();

// Whether a failed poll or read, errno `error`, is to be made again: an interrupting
// signal, or kernel memory short for the moment (EAGAIN from poll, ENOMEM). The latter
// first wait a little, so that trying again does not spin.
bool TryAgain(Tty& tty, int error);

// The milliseconds from now to `deadline` on the tty's clock, 0 once it has passed.
int MillisecondsLeft(Tty& tty, long long deadline);

// Writes all of `bytes`, over partial writes and interruptions; a descriptor that is
// non-blocking (EAGAIN) is waited for until it can take more. False on a failure.
bool WriteAll(Tty& tty, int fd, std::string_view bytes);

// The settings of raw mode made from `found`: no echo, no line editing, no signals from
// Ctrl-C, Ctrl-\ or Ctrl-Z, no flow control, no input translation, no output processing.
termios RawSettings(const termios& found);

// Bytes that were typed while the terminal had `found` (its normal mode, before raw mode
// began), put back as the keys that made them: where the kernel turned each Enter into a
// line feed (ICRNL), each line feed is an Enter again.
void AsTyped(std::string& bytes, const termios& found);

}  // namespace dornake
