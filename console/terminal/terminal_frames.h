#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/model/screen.h"
#include "console/render/renderer.h"
#include "console/terminal/size_negotiation.h"
#include "console/terminal/terminal_keys.h"
#include "console/terminal/tty.h"

namespace dornake {

// What the terminal host sends: the renderer's frames, the first with the questions to the
// terminal; the screen as lines that wrap on a terminal too narrow for it, so that the
// report stays readable; the bell, which before the first frame has gone out waits in its
// write, in its place among the frame's bytes; the size
// requests and the size given back. Gathered and written in one write at a time.
class TerminalFrames {
 public:
  // `gone`: what a write that finds the terminal closed calls; it does not return.
  TerminalFrames(Tty& tty, int fd, const TerminalTraits& traits, std::function<void()> gone);

  int fd() const { return fd_; }  // the terminal, which the host's own calls use too
  const Renderer& renderer() const { return renderer_; }
  Renderer& renderer() { return renderer_; }
  // The terminal's content is no longer known: the next frame is a whole one.
  void Invalidate() { renderer_.Invalidate(); }
  // Reads the window's size and gives the renderer the part of it that shows the screen;
  // at the start, the first screen's width is then taken from it.
  void ReadSize(bool at_start = false);
  // Whether the window shows the 80 columns, after asking for the size the screen needs
  // where it does not; `wait(ms)` takes the notices of a resize meanwhile. False: the
  // screen is shown as lines from now on.
  bool FitScreen(const std::function<void(int)>& wait);

  // Brings the terminal to `screen`, written at once; the questions of `keys` go with the
  // first frame.
  void Present(const Screen& screen, TerminalKeys& keys);
  void Bell(const Screen& screen, TerminalKeys& keys);
  // Writes what waits to be written (a first frame held for its bell), if anything.
  void SendPending();
  // The screen, and the cursor as an underline for a child to write from.
  void ShowForChild(const Screen& screen);
  void Send(std::string_view bytes);
  // The last frame, the reset of what the terminal had (`found`) and the size it had.
  void Final(const Screen& screen, TerminalKeys& keys);
  // What an end without drawing sends: the reset and the size back.
  std::string HandBack(const FoundTerminal& found);
  // Why the screen couldn't be shown, for standard error once the terminal is handed back.
  const std::string& refusal() const { return refusal_; }

 private:
  void Render(const Screen& screen, TerminalKeys& keys, bool before_bell = false);
  void Flush();

  Tty& tty_;
  int fd_;
  std::function<void()> gone_;
  SizeNegotiation size_;
  Renderer renderer_;
  std::string out_;
  bool size_just_read_ = false;  // at the start, and no FitScreen since
  bool flowed_ = false;          // the screen never fitted
  std::string flowed_shown_;
  bool frame_drawn_ = false;  // a frame has been rendered
  bool frame_sent_ = false;   // ... and written
  // A bell rang before the first frame was written: it waits in that frame's write.
  bool bell_held_ = false;
  std::string refusal_;
};

}  // namespace dornake
