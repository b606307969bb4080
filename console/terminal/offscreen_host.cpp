#include "console/terminal/offscreen_host.h"

namespace dornake {

OffscreenHost::OffscreenHost(Tty& tty, int input_fd, int output_fd, Width width)
    : tty_(tty), keys_(tty, input_fd), output_fd_(output_fd), width_(width) {}

std::optional<Key> OffscreenHost::WaitKey(const Screen&) {
  keys_.Wait();
  return keys_.Take();
}

void OffscreenHost::WriteStandardOutput(std::string_view bytes) {
  // Nobody is left to tell when standard output fails at the end of a run.
  (void)WriteAll(tty_, output_fd_, bytes);
}

std::optional<Position> OffscreenHost::RunWithTerminalRestored(const Screen&,
                                                               const std::function<void()>& child) {
  child();
  return std::nullopt;
}

}  // namespace dornake
