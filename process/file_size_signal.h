#pragma once

#include <signal.h>

namespace dornake {

// For as long as it lives SIGXFSZ is ignored, so that a write past the size limit of the
// process (ulimit -f) fails with EFBIG instead of killing the program: the save reports
// it as a full disk, and the report written to a redirected standard output is cut short
// while the run still ends with its status.
class IgnoredFileSizeSignal {
 public:
  IgnoredFileSizeSignal();
  ~IgnoredFileSizeSignal();
  IgnoredFileSizeSignal(const IgnoredFileSizeSignal&) = delete;
  IgnoredFileSizeSignal& operator=(const IgnoredFileSizeSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

// Whether a child program should get SIGXFSZ at its default: the program ignores it only
// for itself, unless it was ignored already when the program was started.
bool ChildGetsDefaultFileSizeSignal();
// SIGXFSZ added to the signals a child gets at their default, where it should.
void AddChildsFileSizeDefault(sigset_t& defaults);

}  // namespace dornake
