#pragma once

#include <deque>
#include <string>

#include "console/console_host.h"

namespace dornake {

// The console without a terminal (under cron, in a pipeline): the model stays off
// screen, the keys are the bytes of standard input, undecoded, and the texts of the
// end of a run go to standard output.
class OffscreenHost : public ConsoleHost {
 public:
  OffscreenHost(int input_fd, int output_fd);

  bool SetWidth(const Screen&, int) override { return true; }
  void Present(const Screen&) override {}
  void Bell(const Screen&) override {}
  std::optional<Key> WaitKey(const Screen& screen) override;
  bool KeyWaiting() override;
  void DiscardKeys() override;
  void Pause() override {}
  bool InputIsConsole() const override { return false; }
  bool OutputIsConsole() const override { return false; }
  void WriteStandardOutput(std::string_view bytes) override;
  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override;
  void Restore(const Screen&) override {}

 private:
  // Reads what is there; waits for it when `wait` is set. False at the end of input.
  bool Fill(bool wait);

  int input_fd_;
  int output_fd_;
  std::deque<unsigned char> buffered_;
  bool ended_ = false;
};

}  // namespace dornake
