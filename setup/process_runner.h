#pragma once

namespace dornake {

// Starting a child program and waiting for it, behind a seam that tests can fault.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
};

ProcessRunner& RealProcessRunner();

}  // namespace dornake
