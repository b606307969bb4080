#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bench/fixture.h"
#include "bench/report.h"

namespace dornake::bench {

// What `dialog --form` sent in the same run.
struct DialogBytes {
  std::uint64_t form = 0;    // start to its complete, settled form
  double per_character = 0;  // for each character typed into its first field
};

// Start-up to the first complete frame: dornake-setup against its peers (the same form
// with ncurses in C and in C++, `dialog --form` with the same eight fields, and the C floor
// that only writes the frame), each once a round in an order that turns with the round,
// `rounds` rounds after one to warm up. Each program runs on a fresh pty of its own and is
// timed from its start to the last byte of its first frame (as long as its frame was once,
// on a terminal that answers nothing), read and never parsed. A ratio is the median of the
// rounds' ratios. Also the program's private memory once its form is drawn, and the system
// calls and page faults to its first key wait. Gives dialog's bytes (measured apart, through
// the emulator); no value when dialog is not installed.
std::optional<DialogBytes> MeasureStartup(const Programs& programs, int rounds, Report& report);

// The system calls and page faults from exec to the first wait for a key, dornake-setup's
// beside the C floor's writing `frame` (a file of its first frame).
void MeasureStartupCounts(const Programs& programs, const std::string& frame, Report& report);

// The form's bytes beside dialog's.
void AddFormAgainstDialog(std::uint64_t form_bytes, const std::optional<DialogBytes>& dialog,
                          Report& report);

}  // namespace dornake::bench
