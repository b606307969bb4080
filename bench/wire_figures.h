#pragma once

#include <cstdint>

#include "bench/fixture.h"
#include "bench/report.h"

namespace dornake::bench {

// Draws the form (start to the first wait for a key), then edits the first entry line
// key by key: the bytes of the form beside its lower bound, and the bytes per key of
// each kind of key beside theirs. Gives the form's bytes.
std::uint64_t MeasureFormAndKeys(const Programs& programs, Report& report);

// A whole scripted run: all eight entries, "N", a change by number, "Y", "N"; its bytes
// beside the sum of the lower bounds of its updates.
void MeasureWholeRun(const Programs& programs, Report& report);

}  // namespace dornake::bench
