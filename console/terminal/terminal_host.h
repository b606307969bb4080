#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/console_host.h"
#include "console/terminal/terminal_frames.h"
#include "console/terminal/terminal_keys.h"
#include "console/terminal/terminal_reset.h"
#include "console/terminal/tty.h"

namespace dornake {

struct TerminalOptions {
  int tty_fd = -1;        // the terminal: the screen, and the keyboard when input_fd is it
  int input_fd = 0;       // standard input
  int output_fd = 1;      // standard output
  int error_fd = 2;       // standard error: why a run ended because of the terminal
  TerminalTraits traits;  // from TERM's entry; the size is read from the terminal
  std::string term;
  bool multiplexer = false;  // inside tmux or GNU screen: ESC and a key are two keys
  // How long the end of a run waits for a terminal that hasn't answered (tests make it long).
  int silence_wait_ms = TerminalAnswers::kSilenceWaitMs;
};

// The console on a terminal: the model drawn on the terminal's normal screen from its
// top left, the keys decoded from what the terminal sends (or taken as the bytes of
// standard input when that is not the terminal), the terminal in raw mode from start to
// end and handed back exactly as it was found at every end.
//
// What it sends of its own, beside the renderer's bytes:
//   ESC [ 8 ; r ; c t     a window too small for the screen asked for r rows and c columns
//                         (its own width kept where that is wide enough), and at the end
//                         for the size it had
//   ESC [ 6 n             the cursor position report, after a child program
//   BEL                   the bell
//   the queries of TerminalQueries with the first frame, and ResetSequence at every end
//   (terminal_reset.h): the cursor's style, blink and visibility as the terminal had them
class TerminalHost : public ConsoleHost {
 public:
  // Saves the terminal's settings, puts it in raw mode and watches the signals that end,
  // stop or resize. Null when `options.tty_fd` is no terminal that can be set so.
  static std::unique_ptr<TerminalHost> Start(Tty& tty, const TerminalOptions& options);
  ~TerminalHost() override;

  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  bool SetWidth(const Screen& screen, int columns) override;
  void Present(const Screen& screen) override;
  void Bell(const Screen& screen) override;
  std::optional<Key> WaitKey(const Screen& screen) override;
  bool KeyWaiting() override;
  bool KeyTyped() override;
  void DiscardKeys() override;
  void Pause() override;
  bool InputFailed() const override {
    return keys_.standard_input() && keys_.standard_input()->Failed();
  }
  bool InputIsConsole() const override { return !keys_.standard_input(); }
  bool OutputIsConsole() const override;
  void WriteStandardOutput(std::string_view bytes) override;
  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override;
  void Restore(const Screen& screen) override;

  const TerminalTraits& traits() const { return frames_.renderer().traits(); }

 private:
  TerminalHost(Tty& tty, const TerminalOptions& options, const termios& found, int notice_fd);

  // Waits up to `timeout_ms` (-1: without limit) for input or a notice. False on timeout.
  bool WaitForInput(int timeout_ms);
  void TakeNotices();
  [[noreturn]] void TerminalGone();

  Tty& tty_;
  termios found_;  // raw mode is made from it where it is set again
  int notice_fd_;
  // Where a run's report goes: standard output, and whether it is the terminal (asked only
  // at the end, where a report may go there); standard error for why the screen couldn't
  // be shown.
  struct Reports {
    int output_fd;
    int error_fd;
    std::optional<bool> output_is_console;
  };
  mutable Reports reports_;
  TerminalFrames frames_;
  TerminalKeys keys_;
  bool restored_ = false;
};

}  // namespace dornake
