#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/render/terminal_traits.h"

namespace dornake::testing {

// One step of a run of the setup form on a console: a change to the model, or a new
// window size.
struct FormStep {
  std::string what;
  std::function<void(Console&)> change;  // empty for a resize
  int rows = 0;                          // the window's new size, for a resize
  int columns = 0;
};

// The form as the setup program draws it, with values that reach column 80, an entry
// typed past column 80 and on to the end of the next row, the function-key line to the
// last cell of the screen, an entry edited back, and resizes (fewer rows, wider, back)
// with the screen drawn again between them: for checks of a terminal after every step.
std::vector<FormStep> FormSteps();

// `traits` for a window of `rows` by `columns`, as the terminal back end gives them.
TerminalTraits Resized(TerminalTraits traits, int rows, int columns);

}  // namespace dornake::testing
