#pragma once

#include "bench/fixture.h"
#include "bench/report.h"

namespace dornake::bench {

// The system calls of a typed key, counted by strace: two runs that differ only in how
// many characters they type into the first entry line, the difference shared among the
// extra keys.
void MeasureSystemCalls(const Programs& programs, Report& report);

}  // namespace dornake::bench
