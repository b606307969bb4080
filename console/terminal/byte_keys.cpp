#include "console/terminal/byte_keys.h"

#include <cerrno>

namespace dornake {

bool ByteKeys::Waiting() {
  if (byte_) return true;
  if (ended_) return false;
  pollfd ready{fd_, POLLIN, 0};
  if (tty_.Poll(&ready, 1, 0) > 0) ReadReady();
  return byte_.has_value();
}

void ByteKeys::Wait() {
  while (!byte_ && !ended_) {
    pollfd ready{fd_, POLLIN, 0};
    const int result = tty_.Poll(&ready, 1, -1);
    if (result < 0 && !TryAgain(tty_, errno)) {
      ended_ = failed_ = true;
    } else if (result > 0) {
      ReadReady();
    }
  }
}

void ByteKeys::ReadReady() {
  if (byte_ || ended_) return;
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = tty_.Read(fd_, &byte, 1);
    if (got == 1) {
      byte_ = byte;
      return;
    }
    if (got < 0 && errno == EINTR) continue;
    // A descriptor opened without blocking has nothing yet: the next poll waits for it.
    // Short of memory: the next poll finds it ready again, and the read is made again.
    if (got < 0 && TryAgain(tty_, errno)) return;
    ended_ = true;
    failed_ = got < 0;
    return;
  }
}

std::optional<Key> ByteKeys::Take() {
  if (!byte_) return std::nullopt;
  const Key key = Key::Char(*byte_);
  byte_.reset();
  return key;
}

}  // namespace dornake
