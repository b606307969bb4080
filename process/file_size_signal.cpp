#include "process/file_size_signal.h"

namespace dornake {

namespace {

// How many objects ignore it now, and whether it was ignored before the first.
int g_ignoring = 0;
bool g_found_ignored = false;

}  // namespace

IgnoredFileSizeSignal::IgnoredFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous_);
  if (g_ignoring++ == 0) g_found_ignored = previous_.sa_handler == SIG_IGN;
}

IgnoredFileSizeSignal::~IgnoredFileSizeSignal() {
  sigaction(SIGXFSZ, &previous_, nullptr);
  --g_ignoring;
}

bool ChildGetsDefaultFileSizeSignal() {
  return g_ignoring > 0 && !g_found_ignored;
}

void AddChildsFileSizeDefault(sigset_t& defaults) {
  if (ChildGetsDefaultFileSizeSignal()) sigaddset(&defaults, SIGXFSZ);
}

}  // namespace dornake
