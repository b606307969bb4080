#pragma once

#include <memory>
#include <string>

#include "console/console_host.h"

namespace dornake {

// What the environment says of the terminal: COLORTERM for 24-bit colour, the locale's
// character set, and TERM.
struct TerminalEnvironment {
  bool truecolor = false;
  bool utf8 = false;
  std::string term;
};
TerminalEnvironment ReadTerminalEnvironment();

// The console host for this process: the controlling terminal where one can be opened,
// else the off-screen console over standard input and output.
std::unique_ptr<ConsoleHost> OpenConsoleHost();

}  // namespace dornake
