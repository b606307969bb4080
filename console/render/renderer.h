#pragma once

#include <string>
#include <string_view>

#include "console/model/screen.h"
#include "console/render/shown_rows.h"
#include "console/render/terminal_state.h"
#include "console/render/terminal_traits.h"

namespace dornake {

// Brings the terminal from what it shows to what a Screen holds, with as few bytes as
// it can: only the cells that differ, the shortest cursor moves, a colour change only
// where the pair changes, and one erase for a cleared screen. It never writes itself;
// it appends the bytes to a string that its caller sends.
//
// Each cell is placed by the renderer's own moves: nothing relies on the terminal's
// automatic wrap, its width or its modes, so any terminal of at least 80 columns shows the
// screen at its top left, and a narrower one shows it clipped. Nothing is written beyond
// column 80 or row 25 but what an erase of the whole screen paints; when the terminal's
// content is not known (at the start, after a resize, a stop or a child program), the next
// draw begins with that erase.
//
// Everything it sends (n and r;c in decimal, a count of 1 and a row or column of 1 left
// out), each only where the terminal's traits have it:
//   text        the cells' characters: code page 437 glyphs as UTF-8, or bytes 32 to
//               126 and '?' on a terminal that is not UTF-8; never a control byte
//   CR          cursor to column 1
//   LF          cursor one row down; never on the last row shown, where it scrolls
//   BS          cursor one column left
//   ESC [ r ; c H   CUP: cursor to row r, column c (ESC [ H, ESC [ r H, ESC [ ; c H)
//   ESC [ n A   CUU: cursor up n rows         ESC [ n B   CUD: down n rows
//   ESC [ n C   CUF: cursor right n columns   ESC [ n D   CUB: left n columns
//   ESC [ ... m SGR: 0 all attributes off; 30-37 and 90-97 foreground, 40-47 and
//               100-107 background (the PC's 16 colours in ANSI order); 38;2;r;g;b and
//               48;2;r;g;b the VGA colours in 24 bits; 5 blink on, 25 blink off
//   ESC [ 2 J   ED: erase the whole screen in the current background (or ESC [ H ESC [ J)
//   ESC [ K     EL: erase from the cursor to the end of the row; only where the row ends
//               at column 80 or before
//   ESC [ n X   ECH: erase n cells from the cursor; the cursor stays
//   ESC [ ? 25 l / ESC [ ? 25 h   DECTCEM: hide / show the cursor
//   ESC [ 3 SP q / ESC [ 1 SP q   DECSCUSR: blinking underline (overwrite) / blinking
//               block (insert), as the PC's cursor blinks
//   ESC [ ? 2 c / ESC [ ? 4 c     the Linux console's underline / lower half cursor
// Erases are used only where the terminal erases in the background colour (traits).
class Renderer {
 public:
  Renderer();
  explicit Renderer(TerminalTraits traits);

  // Appends what brings the terminal to `screen`, cursor position, shape and
  // visibility included; a hidden cursor is left wherever the drawing left it.
  void Render(const Screen& screen, std::string& out);
  // As Render, and the cursor on its cell even when hidden: what follows the program
  // (the shell) writes from there.
  void RenderFinal(const Screen& screen, std::string& out);
  // Appends what brings the terminal's cells to `screen` before a bell: the cursor's
  // visibility and shape are left as they are, for the next Render.
  void RenderBeforeBell(const Screen& screen, std::string& out);
  // The terminal's content is no longer known (a child program ran, the size changed):
  // the next Render draws everything.
  void Invalidate();
  void SetTraits(TerminalTraits traits);
  const TerminalTraits& traits() const { return traits_; }

  // Appends what shows the cursor as an underline at the screen's cursor cell, for a
  // child program to write from there.
  void ShowCursorForChild(const Screen& screen, std::string& out);

 private:
  // Where a render leaves the cursor: on its cell where the screen shows it (AsScreen),
  // on its cell, hidden or not, and not waiting beyond the last column (Exact), or where
  // the drawing left it (AsItWas).
  enum class CursorEnd { AsScreen, Exact, AsItWas };

  // Brings the terminal to `screen`, the cursor shown as `shape`.
  void RenderWithCursor(const Screen& screen, CursorShape shape, CursorEnd end, std::string& out);

  TerminalTraits traits_;
  TerminalState terminal_;
  ShownRows shown_;
};

}  // namespace dornake
