/*
 * Raises real signals in the test process and checks when a counting handler runs, around the
 * scope of a HeldSignals. Caught installs the handler and zeroes the shared count, so it is made
 * before the signal is raised.
 */
#include "process/held_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace dornake {
namespace {

volatile sig_atomic_t g_caught = 0;

void Count(int) {
  g_caught = g_caught + 1;
}

// Catches `signal` for as long as it lives.
class Caught {
 public:
  explicit Caught(int signal) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = Count;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previous_);
    g_caught = 0;
  }
  ~Caught() { sigaction(signal_, &previous_, nullptr); }

 private:
  int signal_;
  struct sigaction previous_ {};
};

bool Blocked(int signal) {
  sigset_t mask;
  // With no new set the mask is only read, whatever the first argument.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(HeldSignalsTest, ASignalThatEndsTheProgramActsOnlyOnceReleased) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    // Outlives the hold, so that the released signal meets the handler and not the default action,
    // which would end the test.
    Caught caught(signal);
    {
      const HeldSignals held;
      raise(signal);
      EXPECT_EQ(g_caught, 0) << "acted on while held";
    }
    // Unblocking delivers a pending signal before pthread_sigmask returns, so the count is already
    // 1 here.
    EXPECT_EQ(g_caught, 1) << "not acted on once released";
    EXPECT_FALSE(Blocked(signal));
  }
}

TEST(HeldSignalsTest, AFileSizeSignalMetWhileHeldIsDropped) {
  Caught caught(SIGXFSZ);
  {
    const HeldSignals held;
    raise(SIGXFSZ);
  }
  EXPECT_EQ(g_caught, 0);
  EXPECT_FALSE(Blocked(SIGXFSZ));
}

TEST(HeldSignalsTest, ASignalBlockedBeforeStaysBlockedAndPending) {
  for (int signal : {SIGTERM, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal));
    Caught caught(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    {
      const HeldSignals held;
      raise(signal);
    }
    // The mask restored is the caller's, which has the signal blocked, so even SIGXFSZ is kept and
    // the count goes to 1 only at the unblocking below.
    EXPECT_TRUE(Blocked(signal));
    EXPECT_EQ(g_caught, 0);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    EXPECT_EQ(g_caught, 1) << "a signal blocked by the caller was lost";
  }
}

}  // namespace
}  // namespace dornake
