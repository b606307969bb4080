#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/model/console.h"

namespace dornake {

// One setting typed on an entry line that starts at the cursor; gives its value.
// A line that holds more than its value (an unquoted comma, text after the closing
// quote) is refused with "Redo from start" and typed again below. Does not return
// after a break, at the end of redirected input ("Input past end of file") or when
// reading it fails ("Device I/O error").
std::string ReadEntry(Console& console);

// Turns a typed line into its value (ExtractValue in the program); it may run out of
// text storage (std::bad_alloc), which refuses the line with "Out of string space".
using ValueTaker = std::function<std::string(std::string_view)>;
std::string ReadEntry(Console& console, const ValueTaker& take_value);

// One key as a one-character text, without echo; code 0 for the named keys.
// At the end of redirected input the run ends normally, at once; when reading it fails,
// with "Device I/O error".
std::string ReadKey(Console& console);

// The digits give 0 to 9, every other character 0.
int NumericValue(std::string_view answer);

// Same length and the same code at every position.
bool SameText(std::string_view a, std::string_view b);

}  // namespace dornake
