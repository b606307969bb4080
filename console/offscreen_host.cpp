/*
 * Serves keys from one descriptor and writes text to another. Both key calls go through Fill,
 * which puts a chunk of bytes in the buffer, and WaitKey takes them off one by one.
 */
#include "console/offscreen_host.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace dornake {

OffscreenHost::OffscreenHost(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd) {}

bool OffscreenHost::Fill(bool wait) {
  if (!buffered_.empty()) return true;
  if (ended_) return false;
  // A poll with no timeout keeps the read below from blocking; nothing ready is not the end of
  // input.
  if (!wait) {
    pollfd ready{input_fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return false;
  }
  unsigned char chunk[4096];
  for (;;) {
    const ssize_t got = read(input_fd_, chunk, sizeof chunk);
    if (got > 0) {
      buffered_.insert(buffered_.end(), chunk, chunk + got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes or an error other than EINTR ends input for good, and later calls don't read
    // again.
    ended_ = true;
    return false;
  }
}

std::optional<Key> OffscreenHost::WaitKey(const Screen&) {
  if (!Fill(true)) return std::nullopt;
  const unsigned char byte = buffered_.front();
  buffered_.pop_front();
  return Key::Char(byte);
}

bool OffscreenHost::KeyWaiting() { return Fill(false); }

void OffscreenHost::DiscardKeys() { buffered_.clear(); }

void OffscreenHost::WriteStandardOutput(std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is sent again.
  while (!bytes.empty()) {
    const ssize_t put = write(output_fd_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::optional<Position> OffscreenHost::RunWithTerminalRestored(
    const Screen&, const std::function<void()>& child) {
  child();
  return std::nullopt;
}

}  // namespace dornake
