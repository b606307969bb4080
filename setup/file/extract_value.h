#pragma once

#include <string>
#include <string_view>

namespace dornake {

// The setting value of a raw item, typed or read from the file: leading spaces, tabs and
// line feeds are passed over; a double quote then takes the text up to the next double
// quote (or the end), untrimmed; otherwise the text up to the first comma (or the end)
// is taken without its trailing spaces.
std::string ExtractValue(std::string_view raw);

}  // namespace dornake
