/*
 * Gives out one shared ProcessRunner, made at the first call.
 */
#include "setup/process_runner.h"

namespace dornake {

ProcessRunner& RealProcessRunner() {
  static ProcessRunner runner;
  return runner;
}

}  // namespace dornake
