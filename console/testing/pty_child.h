#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dornake::testing {

// A forked child on the slave side of a fresh 80x25 pseudo-terminal, in a process group
// of its own (so that it can be stopped and continued), for tests of what signals and a
// vanishing terminal do to the terminal's settings. The child runs `body(slave, report)`
// and exits with its result; it tells the test how far it got by writing to `report`.
class PtyChild {
 public:
  using Body = std::function<int(int slave, int report)>;

  PtyChild(const termios& settings, Body body);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  // Bytes the child has written to the terminal so far.
  const std::string& output() const { return output_; }
  // The terminal's settings now.
  termios Settings() const;

  // Waits until the child has reported `count` more bytes; gives them (fewer on timeout).
  std::string Report(std::size_t count, int timeout_ms = 5000);
  // Waits until `text` is in the output from offset `from` on.
  bool WaitOutput(std::string_view text, std::size_t from, int timeout_ms = 5000);
  // Waits until `condition` holds for the terminal's settings.
  bool WaitSettings(const std::function<bool(const termios&)>& condition, int timeout_ms = 5000);
  // Waits until the child ends, or also stops when `stops` is set. Its wait status.
  std::optional<int> WaitStatus(bool stops, int timeout_ms = 5000);
  void Type(std::string_view bytes);
  // The terminal's other side goes away.
  void CloseMaster();

 private:
  // Takes what the child has sent for up to `timeout_ms`.
  void Pump(int timeout_ms);

  int master_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
  std::string reported_;
  std::size_t report_taken_ = 0;
};

}  // namespace dornake::testing
