#pragma once

#include <string>

#include "console/model/screen.h"

namespace dornake {

// The screen as lines of text for a terminal too narrow to show it, so that what a run
// that could not begin reports stays readable whole: from the top left of an erased
// terminal, rows 1 to the cursor's, each without its trailing blanks, each broken into
// lines of `width` characters, in the terminal's own colours. The cursor is left after
// the text of its row. Only the failure at the start is shown so: the form itself is
// never drawn on such a terminal.
std::string FlowedScreen(const Screen& screen, int width, bool utf8);

}  // namespace dornake
