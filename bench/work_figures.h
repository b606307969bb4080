#pragma once

#include "bench/fixture.h"
#include "bench/report.h"

namespace dornake::bench {

// Instructions counted by callgrind: the real program's from exec to its first key wait;
// in the in-process bench, per key typed into an entry line (and per key of a mix of
// editing keys), and to load and to save eight settings of 32,767 bytes.
void MeasureWork(const Programs& programs, Report& report);

}  // namespace dornake::bench
