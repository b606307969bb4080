#pragma once

#include "console/model/console.h"
#include "console/model/failure.h"

namespace dornake {

// Carries out the end of a run that ReportFailure, BreakRun or EndRun began: the
// report or "*Break*", then the end sequence. Gives the program's exit status.
int FinishRun(Console& console, const RunEnd& end);

// "<words> in module DRN3SET  at address SSSS:OOOO".
std::string ReportLine(int failure_number, FailureSite site);

}  // namespace dornake
