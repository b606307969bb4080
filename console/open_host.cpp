/*
 * Builds the off-screen host over the process's own standard input and output.
 */
#include "console/open_host.h"

#include <unistd.h>

#include "console/offscreen_host.h"

namespace dornake {

std::unique_ptr<ConsoleHost> OpenConsoleHost() {
  return std::make_unique<OffscreenHost>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace dornake
