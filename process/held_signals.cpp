/*
 * Blocks signals in the calling thread and puts its earlier mask back at the end.
 */
#include "process/held_signals.h"

#include <pthread.h>

#include <ctime>

#include "process/signal_policy.h"

namespace dornake {

namespace {

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kHeldWhileSaving) sigaddset(&set, signal);
  return set;
}

}  // namespace

HeldSignals::HeldSignals() {
  const sigset_t held = HeldSet();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HeldSignals::~HeldSignals() {
  sigset_t pending;
  sigemptyset(&pending);
  // Taken while still blocked, since restoring the mask first would deliver it; one the caller had
  // blocked itself stays pending. The zero timeout keeps this from waiting.
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1 &&
      sigismember(&previous_, SIGXFSZ) == 0) {
    sigset_t size_limit;
    sigemptyset(&size_limit);
    sigaddset(&size_limit, SIGXFSZ);
    const timespec now{};
    sigtimedwait(&size_limit, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace dornake
