#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/model/screen.h"
#include "console/render/shown_rows.h"
#include "console/render/terminal_state.h"
#include "console/render/terminal_traits.h"

namespace dornake {

class CellPainter;

// Brings the terminal from what it shows to what a Screen holds, with as few bytes as
// it can: only the cells that differ, the shortest cursor moves (or cells written again
// where that is shorter), a colour change only where the pair changes, the terminal's own
// erase, insert and delete where they cost less, and one erase for a cleared screen. It
// never writes itself; it appends the bytes to a string that its caller sends.
//
// Each cell is placed by the renderer's own moves: nothing relies on the terminal's
// automatic wrap, its width or its modes, and nothing makes it wrap or scroll on its own
// (where a character in the last cell would scroll, it is pushed there by an insert), so any
// terminal of at least 80 columns shows the screen at its top left, and a narrower one shows it
// clipped. Nothing is written beyond column 80 or row 25, and erases and shifts that reach there
// leave it in the one colour an erase of the whole screen gave it; when the terminal's content is
// not known (at the start, after a resize, a stop or a child program), the next draw begins with
// that erase.
//
// Everything it sends, and where, is listed in doc/terminal-sequences.md (the renderer's
// part), each only where the terminal's traits have it.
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
  // visibility and shape are left as they are, for the next Render (a cursor not known to
  // be shown is hidden).
  void RenderBeforeBell(const Screen& screen, std::string& out);
  // The terminal's content is no longer known (a child program ran, the size changed):
  // the next Render draws everything.
  void Invalidate();
  void SetTraits(TerminalTraits traits);
  // The terminal has shown that a delete frees cells in the background colour; what it
  // shows is still known.
  void TrustDeleteFill() { traits_.delete_fill_trusted = true; }
  const TerminalTraits& traits() const { return traits_; }

  // Appends what shows the cursor as an underline at the screen's cursor cell, for a
  // child program to write from there, and gives the keypad back in its numeric mode.
  void ShowCursorForChild(const Screen& screen, std::string& out);

 private:
  // Where a render leaves the cursor: on its cell where the screen shows it (AsScreen),
  // on its cell, hidden or not, and not waiting beyond the last column (Exact), or where
  // the drawing left it (AsItWas).
  enum class CursorEnd { AsScreen, Exact, AsItWas };

  // Brings the terminal to `screen`, the cursor shown as `shape`.
  void RenderWithCursor(const Screen& screen, CursorShape shape, CursorEnd end, std::string& out);
  // The cells drawn by a diff, or after an erase of the whole terminal where that costs
  // less; the cursor left on its cell where `place` says.
  void DrawFrame(const Screen& screen, std::optional<CursorEnd> place, std::string& out);
  static void Draw(CellPainter& painter, std::optional<CursorEnd> place, std::string& bytes);
  // The diff's `bytes` and state replaced by an erase in `blank` where that costs less.
  // Not inlined: the state it weighs would lengthen DrawFrame's stack on every frame.
  [[gnu::noinline]] void EraseWhereCheaper(const Screen& screen, const ShownCells& wanted,
                                           std::optional<CursorEnd> place,
                                           TerminalCursor cursor_before,
                                           std::optional<ColourPair> colours_before,
                                           ColourPair blank, std::string& bytes);
  bool ErasesInColour() const;
  std::optional<ColourPair> ErasePaysAgainst(const CellPainter& diff, const ShownCells& wanted,
                                             std::size_t diff_size) const;
  // The cursor's shape set and the cursor shown, where they are not already.
  void ShowCursor(CursorShape shape, std::string& out);

  TerminalTraits traits_;
  TerminalState terminal_;
  ShownRows shown_;
  // The rows where what the terminal shows may differ from the last screen drawn.
  RowSet stale_rows_ = kAllRows;
};

}  // namespace dornake
