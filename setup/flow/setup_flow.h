#pragma once

#include "console/model/console.h"
#include "setup/file/file_lock.h"
#include "setup/file/file_system.h"
#include "setup/file/settings.h"
#include "setup/interpreter/manual_print.h"

namespace dornake {

// What a run reaches outside the console: the file system and the command interpreter;
// how long the save waits for a lock another program holds on DORNAKE.CFG.
struct SetupSystem {
  FileSystem& files;
  InterpreterContext interpreter;
  std::int64_t lock_wait_milliseconds = kDefaultLockWaitMilliseconds;
};

// One whole run: load, form, edit-all pass, confirmation, change by number, save,
// manual offer, final clear. Every end of the run (normal, failure, break) finishes
// here; gives the program's exit status.
int RunSetup(Console& console, SetupSystem& system);

// The steps of the run, each a function of its own.
void EditAll(Console& console, Settings& settings);
// Runs the confirmation loop, with changes by number, until Y or y.
void ConfirmLoop(Console& console, Settings& settings);
void ChangeByNumber(Console& console, Settings& settings);
void OfferManual(Console& console, const InterpreterContext& interpreter);
// Between the save's tries for a lock: Ctrl-C or Ctrl-Break typed on the keyboard breaks
// the run, as in an entry line; other keys stay typed ahead for the next read.
void WatchForBreak(Console& console);

}  // namespace dornake
