#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/model/console_host.h"
#include "console/render/terminal_traits.h"

namespace dornake {

// What the environment says of the terminal: COLORTERM for 24-bit colour, the locale's
// character set, TERM, whether erases may fill in the background colour (not in a GNU
// screen window, unless its TERM says "-bce"), and whether it runs inside tmux.
struct TerminalEnvironment {
  bool truecolor = false;
  bool utf8 = false;
  std::string term;
  bool background_erase = true;
  bool tmux = false;
  bool multiplexer = false;  // TMUX or STY set, or a TERM of tmux or GNU screen
};
TerminalEnvironment ReadTerminalEnvironment();

// The terminal's traits from TERM's terminfo entry and the environment; no value where
// the terminal can't show the screen (no cursor addressing, as TERM=dumb).
std::optional<TerminalTraits> TraitsOfTerminal(const TerminalEnvironment& environment);

// The line for standard error, once the run has ended, of a TERM whose entry can't show
// the screen: `addressed`, whether the entry places the cursor at all.
std::string TermRefusal(std::string_view term, bool addressed);

// The console host for this process: the controlling terminal where one can be opened,
// else the off-screen console over standard input and output.
std::unique_ptr<ConsoleHost> OpenConsoleHost();

}  // namespace dornake
