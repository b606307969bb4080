#pragma once

#include <map>
#include <optional>
#include <string>

namespace dornake {

// The key strings (the string capabilities whose names begin with "k", with xterm's
// extended modifier forms such as kLFT5) of one entry of the system's terminfo database,
// read with ncurses' terminfo library. None when the entry is not installed.
std::optional<std::map<std::string, std::string>> TerminfoKeys(const std::string& term);

}  // namespace dornake
