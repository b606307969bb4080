#pragma once

#include <chrono>
#include <string>

#include "bench/fixture.h"
#include "bench/raw_start.h"
#include "testing/temp_directory.h"

namespace dornake::bench {

// How long a program that waits for a key stays quiet before it is taken to be waiting.
inline constexpr std::chrono::milliseconds kQuiet{300};

// The programs whose start-up is compared, each on the bench's terminal in one folder that
// holds the eight fixture settings in DORNAKE.CFG.
struct StartupPrograms {
  RawProgram setup;
  RawProgram ncurses_c;    // bench/ncurses_form_c, the layout given as its arguments
  RawProgram ncurses_cpp;  // bench/ncurses_form
  RawProgram dialog;       // `dialog --form`; no program when it is not installed
};
StartupPrograms StartupProgramsIn(const Programs& programs, const testing::TempDirectory& folder);

// bench/frame_floor writing the bytes of the file `frame`.
RawProgram FloorProgram(const Programs& programs, const testing::TempDirectory& folder,
                        const std::string& frame);

}  // namespace dornake::bench
