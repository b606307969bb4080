#pragma once

#include <cstdint>

#include "console/model/screen.h"
#include "console/render/palette.h"
#include "console/render/shown_cell.h"

namespace dornake {

// How the terminal is told the cursor's shape.
enum class CursorStyle : std::uint8_t {
  None,          // it can't be: the terminal's own shape stays
  Decscusr,      // ESC [ n SP q, as xterm and the terminals that follow it
  LinuxConsole,  // ESC [ ? n c
  // No shape can be set, but a very visible cursor (ESC [ 34 l, GNU screen's cvvis) and the
  // normal one (ESC [ 34 h) can: insert mode has the very visible one.
  VeryVisible,
};

// How the whole screen is erased.
enum class ScreenErase : std::uint8_t {
  None,       // it can't be: cells are written as spaces
  Whole,      // ESC [ 2 J: the cursor stays where it is
  HomeToEnd,  // ESC [ H ESC [ J: the cursor goes to the top left first
};

// What the renderer knows of the terminal it draws on: its size, its character set, and
// the capabilities its terminfo entry gives it. The defaults are an 80x25 xterm.
struct TerminalTraits {
  bool utf8 = true;  // the locale's character set: bytes shown as their CP437 glyphs
  ColourDepth colours = ColourDepth::Sixteen;
  int rows = 25;     // rows shown: the terminal's rows, at most 25 (row 25 kept in the model
                     // only on a terminal of 24)
  int columns = 80;  // columns shown: the terminal's columns, at most 80; the rest clipped
  int width = 80;    // the terminal's own width: an erase to the end of a row wider than 80
                     // would reach beyond the screen, and insert and delete shift cells
                     // up to it
  int height = 25;   // the terminal's own rows: an erase to the end of the screen reaches
                     // all of them
  // Erases fill with the current background colour (terminfo's bce); where they do not,
  // cleared cells are written as spaces instead.
  bool background_erase = true;
  ScreenErase screen_erase = ScreenErase::Whole;
  bool erase_line = true;         // ESC [ K
  bool erase_to_end = true;       // ESC [ J
  bool erase_characters = true;   // ESC [ n X
  bool insert_characters = true;  // ESC [ n @
  bool delete_characters = true;  // ESC [ n P
  bool cursor_visibility = true;  // ESC [ ? 25 l / h
  CursorStyle cursor_style = CursorStyle::Decscusr;
  // A character written in the last column leaves the cursor waiting beyond it (xenl), or
  // on it where the terminal has no automatic margins (am); where it has them without xenl
  // the cursor goes to the next row at once, and from the last cell of the last row the
  // terminal scrolls.
  bool automatic_margins = true;  // am
  bool margin_glitch = true;      // xenl
  // tmux gives keypad Enter as a line feed, Ctrl-J's code, unless the keypad is in
  // application mode: then it is ESC O M and the digits ESC O p to ESC O y.
  bool keypad_application = false;
  // The cells a delete-character frees at the margin take the background colour, as the
  // erases do. qterminal fills them in its default colours instead; a terminal that
  // answers DECRQSS or DECRQM (terminal_reset.h), as it doesn't, is trusted, and those
  // terminfo_entry.cpp knows by their TERM.
  bool delete_fill_trusted = true;

  bool WrapsAtOnce() const { return automatic_margins && !margin_glitch; }

  CellLook look() const { return CellLook{utf8, colours}; }
};

}  // namespace dornake
