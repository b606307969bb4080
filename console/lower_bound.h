#pragma once

#include <cstddef>

#include "console/renderer.h"
#include "console/screen.h"

namespace dornake {

// A floor for the bytes of a first full draw of `screen`, against which the renderer's
// output is measured: the colours of the most common blank pair and one erase of the
// screen, then for each run of cells that differ from that blank, one shortest cursor
// move from where the run before ended, a colour change wherever the pair changes, and
// the run's characters. Cursor visibility and the final cursor move are not counted.
std::size_t LowerBoundBytes(const Screen& screen, const TerminalTraits& traits);

}  // namespace dornake
