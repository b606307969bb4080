#pragma once

#include "console/model/console.h"
#include "console/model/failure.h"

namespace dornake {

// Carries out the end of a run that ReportFailure, BreakRun or EndRun began: the
// report or "*Break*", then the end sequence. Gives the program's exit status.
int FinishRun(Console& console, const RunEnd& end);

// The last steps of every run: with the failure mark set and both standard input and
// output on the console, "Hit any key to return to system" and one key; then the
// terminal is handed back as it was found. Gives the exit status for `kind`.
int EndSequence(Console& console, RunEnd::Kind kind);

// "<words> in module DRN3SET  at address SSSS:OOOO".
std::string ReportLine(int failure_number, FailureSite site);

}  // namespace dornake
