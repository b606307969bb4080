#pragma once

#include <memory>

#include "console/console_host.h"

namespace dornake {

// The console host for this process: the controlling terminal where one can be opened,
// else the off-screen console over standard input and output.
std::unique_ptr<ConsoleHost> OpenConsoleHost();

}  // namespace dornake
