#pragma once

#include <memory>
#include <string>

#include "console/console_host.h"

namespace dornake {

// What the environment says of the terminal: COLORTERM for 24-bit colour, the locale's
// character set, TERM, and whether erases fill in the background colour (not in a GNU
// screen window, unless its TERM says "-bce").
struct TerminalEnvironment {
  bool truecolor = false;
  bool utf8 = false;
  std::string term;
  bool background_erase = true;
  bool multiplexer = false;  // TMUX or STY set, or a TERM of tmux or GNU screen
};
TerminalEnvironment ReadTerminalEnvironment();

// The console host for this process: the controlling terminal where one can be opened,
// else the off-screen console over standard input and output.
std::unique_ptr<ConsoleHost> OpenConsoleHost();

}  // namespace dornake
