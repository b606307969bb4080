#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/render/terminal_traits.h"

namespace dornake {

// The questions and the reset below are listed, with every other sequence the program
// sends, in doc/terminal-sequences.md.

// What the terminal had before the run, as far as it answered when asked: the cursor's
// style, xterm's cursor blink mode, and whether the cursor was shown.
struct FoundTerminal {
  std::optional<int> cursor_style;    // DECSCUSR's number, 0 to 6
  std::optional<bool> cursor_blinks;  // mode 12
  std::optional<bool> cursor_shown;   // mode 25
  bool operator==(const FoundTerminal&) const = default;
  // Whether it answered DECRQSS or DECRQM, as xterm and the terminals that follow it do:
  // those free the cells of a delete in the background colour (qterminal answers neither).
  bool Answered() const { return cursor_style || cursor_blinks || cursor_shown; }
};

// What asks a terminal that takes DECSCUSR for what the program will change, sent at the
// front of the first frame's write so that nothing waits for the answers:
//   ESC P $ q SP q ESC \   DECRQSS: the cursor style ("DCS 1 $ r n SP q ST")
//   ESC [ ? 12 $ p          DECRQM: the cursor blink mode ("CSI ? 12 ; n $ y")
//   ESC [ ? 25 $ p          DECRQM: the cursor shown ("CSI ? 25 ; n $ y")
//   ESC [ c                 DA1, which every such terminal answers, after the others:
//                           its answer means that no other answer is still to come
// Empty where the terminal is not asked (a terminal of another family might show the
// queries as text).
std::string_view TerminalQueries(const TerminalTraits& traits);

// Takes the answer to DECRQSS (the string between "ESC P" and "ESC \") into `found`.
void TakeStatusReport(std::string_view text, FoundTerminal& found);
// Takes a DECRPM answer ("CSI ? mode ; value $ y") into `found`.
void TakeModeReport(int mode, int value, FoundTerminal& found);

// What hands the terminal back at the end of a run: the terminal's own colours, the
// cursor in the style and blink mode found, shown or hidden as found, the keypad in its
// numeric mode where it was set otherwise. Where the terminal didn't answer: the cursor
// shown in the terminal's default style.
std::string ResetSequence(const TerminalTraits& traits, const FoundTerminal& found);

}  // namespace dornake
