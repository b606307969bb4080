#pragma once

#include <string>
#include <string_view>

#include "console/model/console_host.h"
#include "console/terminal/byte_keys.h"
#include "console/terminal/tty.h"

namespace dornake {

// The console without a terminal (under cron, in a pipeline): the model stays off
// screen, the keys are the bytes of standard input, undecoded, and the texts of the
// end of a run go to standard output.
class OffscreenHost : public ConsoleHost {
 public:
  // Whether SetWidth succeeds: not for a terminal that can't show the screen, where the
  // run then ends before it begins, and `refusal` says why on standard error at the end.
  enum class Width { Given, Refused };
  OffscreenHost(Tty& tty, int input_fd, int output_fd, Width width = Width::Given,
                std::string refusal = {}, int error_fd = 2);

  bool SetWidth(const Screen&, int) override { return width_ == Width::Given; }
  void Present(const Screen&) override {}
  void Bell(const Screen&) override {}
  std::optional<Key> WaitKey(const Screen& screen) override;
  bool InputFailed() const override { return keys_.Failed(); }
  bool KeyWaiting() override { return keys_.Waiting(); }
  void DiscardKeys() override { keys_.Discard(); }
  void Pause() override {}
  bool InputIsConsole() const override { return false; }
  bool OutputIsConsole() const override { return false; }
  void WriteStandardOutput(std::string_view bytes) override;
  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override;
  void Restore(const Screen&) override;

 private:
  Tty& tty_;
  ByteKeys keys_;
  int output_fd_;
  Width width_;
  std::string refusal_;
  int error_fd_;
};

}  // namespace dornake
