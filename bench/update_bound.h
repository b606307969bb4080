#pragma once

#include <cstddef>
#include <optional>

#include "bench/pen_colours.h"
#include "e2e/harness/screen_snapshot.h"

namespace dornake::bench {

// What a floor for an update counts besides the cells.
struct BoundParts {
  bool cursor = true;  // the cursor's final cell, visibility and shape
  bool bells = true;   // one BEL byte for each bell rung
};

// A floor for the bytes that take a 16-colour xterm-like terminal from `before` (no
// value: its content is not known) to `after`, both as the terminal showed them:
//  - the cheapest of drawing over what the terminal shows and of erasing it first
//    (ESC [ 2 J, after a colour change to a background that blanks of `after` have,
//    unless it is the current one);
//  - for each run of cells that differ (a blank's foreground cannot be seen), one
//    shortest cursor move from where the run before ended, the run's characters as
//    UTF-8, and a colour change (SGR with only the parameters that change) wherever
//    the colour pair changes; cells to be blank may instead be erased by one ECH (EL
//    where the row is blank to its end), which may also cover blank cells that do not
//    change and leaves the cursor where it began;
//  - with `parts.cursor`: a shortest move to the cursor's cell when it is shown, 6
//    bytes when it is shown or hidden, 5 when its shape changes while shown, and 3 for
//    the terminal's own colours when `after` has them and the update set others;
//  - with `parts.bells`: one byte per bell.
// Moves are the shortest of CUP, CUU/CUD/CUF/CUB, CR, LF, BS, the wrap after the last
// column and writing again cells that already show the right characters. Scrolling is
// not credited: the bound holds for updates that scroll nothing.
std::size_t UpdateLowerBound(const std::optional<e2e::ScreenSnapshot>& before,
                             const e2e::ScreenSnapshot& after, BoundParts parts = {});

// The bound of a first full draw from an unknown terminal, the cursor shown in its
// shape and the bells rung: the lower bound against which the drawn form is measured.
inline std::size_t FullDrawLowerBound(const e2e::ScreenSnapshot& after) {
  return UpdateLowerBound(std::nullopt, after);
}

}  // namespace dornake::bench
