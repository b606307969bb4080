#pragma once

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/tty.h"
#include "testing/terminal_settings.h"

namespace dornake::testing {

// Thrown where the code under test would wait for ever: nothing more is scripted.
struct FakeTtyWouldBlock : std::runtime_error {
  FakeTtyWouldBlock() : std::runtime_error("waited for input that the script never sends") {}
};

// Thrown by EndAsSignal in place of the program's end.
struct FakeTtyEnded {
  int signal;
};

// The system under the terminal back end, scripted: bytes that arrive on a descriptor at
// a given time, a clock that moves only when the code waits, the terminal's settings and
// size, and faults in place of any call. Every write and every wait is logged.
class FakeTty : public Tty {
 public:
  static constexpr int kTerminal = 10;
  static constexpr int kInput = 0;   // standard input
  static constexpr int kOutput = 1;  // standard output
  static constexpr int kNotice = 20;

  FakeTty();

  // Bytes that `fd` gives from `at` milliseconds on; one read takes at most one chunk.
  void Send(int fd, std::string_view bytes, long long at = 0);
  // From `at` on, reads of `fd` give 0 (end of file).
  void SendEnd(int fd, long long at = 0);
  // One read of `fd` at `at` fails with `error`.
  void SendError(int fd, int error, long long at = 0);
  // The terminal's other side closes at `at`: poll gives POLLHUP, read and write EIO.
  void HangUp(long long at = 0);
  // A signal the handlers notice ('W' resize, 'C' continued), at `at`.
  void Notice(char what, long long at = 0) { Send(kNotice, std::string(1, what), at); }
  // Bytes of `fd` not read yet.
  std::string Unread(int fd) const;

  struct Event {
    enum Kind { Write, Wait } kind;
    int fd;
    std::string bytes;  // Write: what was written
    int timeout;        // Wait: the poll's time-out
    long long at = 0;   // the clock when it happened
  };
  std::vector<Event> events;
  // Everything written to `fd`, and each write to it.
  std::string Written(int fd) const;
  std::vector<std::string> Writes(int fd) const;

  // Results of the next writes: bytes taken at most, or -errno.
  std::deque<long> write_results;
  // The next polls of one or more descriptors fail with these errnos, in turn (a poll of
  // none, which is a pause, never fails).
  std::deque<int> poll_errors;

  termios settings{};                   // the terminal's settings now
  std::vector<termios> settings_set;    // settings set
  std::vector<termios> settings_tried;  // every call, failed ones too
  winsize window{25, 80, 0, 0};
  std::optional<winsize> window_after_request;  // a terminal that obeys "ESC[8;r;ct"
  bool terminal_opens = true;
  bool input_is_terminal = true;
  bool output_is_terminal = true;
  bool background = false;
  long long now = 0;
  int input_flushes = 0;
  int system_calls = 0;  // reads, writes and polls

  bool watching = false;
  SignalGuard guard;
  std::string guard_reset;
  TerminalHolder holder = TerminalHolder::Nobody;
  std::vector<TerminalHolder> holders;

  int Open(const char* path, int flags) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t Write(int fd, const void* bytes, std::size_t size) override;
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override;
  int GetAttributes(int fd, termios& out) override;
  int SetAttributes(int fd, int when, const termios& in) override;
  int FlushInput(int fd) override;
  int WindowSize(int fd, winsize& out) override;
  bool IsTerminal(int fd) override;
  bool SameTerminal(int a, int b) override;
  bool InBackground(int) override { return background; }
  long long Milliseconds() override { return now; }
  int WatchSignals(const SignalGuard& signal_guard) override;
  void SetHolder(TerminalHolder new_holder) override;
  void SetResetSequence(std::string_view reset) override { guard_reset = std::string(reset); }
  void ForgetSignals() override;
  [[noreturn]] void EndAsSignal(int signal) override;

 private:
  struct Chunk {
    long long at;
    std::string bytes;
    int error = 0;
    bool end = false;
  };
  struct Channel {
    std::deque<Chunk> chunks;
    std::optional<long long> end_at;
  };
  bool Readable(int fd) const;
  bool HungUp() const { return hang_up_at_ && *hang_up_at_ <= now; }
  std::optional<long long> NextArrival(int fd) const;

  std::map<int, Channel> channels_;
  std::optional<long long> hang_up_at_;
};

}  // namespace dornake::testing
