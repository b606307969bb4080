#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace dornake {

// What the renderer knows of the terminal it draws on.
struct TerminalTraits {
  bool truecolor = false;  // COLORTERM is truecolor or 24bit: the VGA palette as 24-bit colours
  bool utf8 = true;        // the locale's character set: bytes shown as their CP437 glyphs
  int rows = 25;           // rows shown: 25, or 24 (row 25 kept in the model only)
  int columns = 80;
};

// Brings the terminal from what it shows to what a Screen holds, with as few bytes as
// it can: only the cells that differ, the shortest cursor moves, a colour change only
// where the pair changes, and one erase for a cleared screen. It never writes itself;
// it appends the bytes to a string that its caller sends.
class Renderer {
 public:
  Renderer();
  explicit Renderer(TerminalTraits traits);

  // Appends what brings the terminal to `screen`, cursor position, shape and
  // visibility included.
  void Render(const Screen& screen, std::string& out);
  // The terminal's content is no longer known (a child program ran, the size changed):
  // the next Render draws everything.
  void Invalidate();
  void SetTraits(TerminalTraits traits);
  const TerminalTraits& traits() const { return traits_; }

  // Appends what shows the cursor as an underline at the screen's cursor cell, for a
  // child program to write from there.
  void ShowCursorForChild(const Screen& screen, std::string& out);
  // What hands the terminal back at the end of a run: the terminal's own colours, the
  // cursor shown in its own shape. Signal-safe to send: a fixed string.
  static std::string_view ResetSequence();

 private:
  TerminalTraits traits_;
};

}  // namespace dornake
