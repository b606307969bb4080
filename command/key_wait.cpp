#include "command/key_wait.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "process/signal_policy.h"
#include "process/write_all.h"

namespace dornake::command {

namespace {

// A key's escape sequence arrives within this time of its first byte, even over a slow
// line; anything later is a key of its own, and is taken with it.
constexpr int kSequenceMilliseconds = 50;
constexpr int kMostBytesOfAKey = 64;

termios saved_settings;
volatile sig_atomic_t settings_fd = -1;

void PutBackAndEnd(int signal_number) {
  if (settings_fd >= 0) tcsetattr(settings_fd, TCSANOW, &saved_settings);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// One byte; false at the end of input or on an error.
bool ReadByte(int fd) {
  char byte;
  for (;;) {
    const ssize_t got = read(fd, &byte, 1);
    if (got == 1) return true;
    if (got == 0 || errno != EINTR) return false;
  }
}

void WriteAll(int fd, std::string_view text) {
  (void)WriteEveryByte(text, [fd](const std::uint8_t* data, std::size_t size) {
    const ssize_t put = write(fd, data, size);
    return put < 0 ? -static_cast<ssize_t>(errno) : put;
  });
}

}  // namespace

void WaitForKeyAt(int in, int out, std::string_view prompt) {
  if (tcgetattr(in, &saved_settings) != 0) return;
  struct sigaction previous[std::size(kEndingSignals)] = {};
  settings_fd = in;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;  // whoever started us wants it ignored
    struct sigaction action {};
    action.sa_handler = PutBackAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(kEndingSignals[i], &action, nullptr);
  }

  termios raw = saved_settings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSAFLUSH drops the keys typed ahead; a key pressed once the prompt shows is kept.
  tcsetattr(in, TCSAFLUSH, &raw);
  WriteAll(out, prompt);

  if (ReadByte(in)) {
    pollfd waiting{in, POLLIN, 0};
    for (int more = 0; more < kMostBytesOfAKey; ++more) {
      if (poll(&waiting, 1, kSequenceMilliseconds) <= 0 || !ReadByte(in)) break;
    }
  }

  tcsetattr(in, TCSANOW, &saved_settings);
  settings_fd = -1;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
}

}  // namespace dornake::command
