#pragma once

#include <signal.h>

#include <array>

namespace dornake {

// What each signal does to a run, for both programs: the terminal back end's handlers,
// the hold during a save, the child run and the command interpreter's key wait all take
// their signals from here.

// Signals sent to end the program: the terminal is handed back first, then each acts as
// it did before the run watched it.
inline constexpr std::array kEndingSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGABRT};
// Faults of the program itself: the terminal is handed back, then the fault happens again
// as before.
inline constexpr std::array kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Watched for what they change, not for ending: a stop, the continue after it, a resize.
inline constexpr std::array kNoticedSignals{SIGTSTP, SIGCONT, SIGWINCH};

// Held back while DORNAKE.CFG is replaced, so that the file is never left half written:
// the signals that would end the run from outside act as soon as the save is done. The
// file size limit's signal (SIGXFSZ) is held too and dropped: the write that met the
// limit fails instead.
inline constexpr std::array kHeldWhileSaving{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXFSZ};

// While a child program has the terminal, the keyboard's signals (Ctrl-C, Ctrl-\) are the
// child's alone: this process ignores them until the child has ended, as system() does.
inline constexpr std::array kChildsKeyboardSignals{SIGINT, SIGQUIT};

template <std::size_t N>
constexpr bool IsOneOf(const std::array<int, N>& signals, int signal) {
  for (int each : signals) {
    if (each == signal) return true;
  }
  return false;
}

}  // namespace dornake
