/*
 * Serves a run that has no terminal by taking keys from a byte reader and sending texts out as
 * plain writes.
 */
#include "console/terminal/offscreen_host.h"

#include <utility>

namespace dornake {

OffscreenHost::OffscreenHost(Tty& tty, int input_fd, int output_fd, Width width,
                             std::string refusal, int error_fd)
    : tty_(tty),
      keys_(tty, input_fd),
      output_fd_(output_fd),
      width_(width),
      refusal_(std::move(refusal)),
      error_fd_(error_fd) {}

// The wait ends with a byte or with the input over, so nullopt means no more keys will come.
std::optional<Key> OffscreenHost::WaitKey(const Screen&) {
  keys_.Wait();
  return keys_.Take();
}

void OffscreenHost::WriteStandardOutput(std::string_view bytes) {
  // Nobody is left to tell when standard output fails at the end of a run.
  (void)WriteAll(tty_, output_fd_, bytes);
}

// The exchange empties the text, so a second call has nothing left to write.
void OffscreenHost::Restore(const Screen&) {
  (void)WriteAll(tty_, error_fd_, std::exchange(refusal_, {}));
}

std::optional<Position> OffscreenHost::RunWithTerminalRestored(const Screen&,
                                                               const std::function<void()>& child) {
  child();
  return std::nullopt;
}

}  // namespace dornake
