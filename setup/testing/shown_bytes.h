#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "setup/file/settings.h"

namespace dornake {

// Lets test failures show a record as its eight texts.
void PrintTo(const Settings& settings, std::ostream* out);

}  // namespace dornake

namespace dornake::testing {

// Bytes as a readable text for failure messages: control bytes, double quotes and bytes
// above 126 as <code>, long runs of one byte shortened.
std::string Shown(std::string_view bytes);

}  // namespace dornake::testing
