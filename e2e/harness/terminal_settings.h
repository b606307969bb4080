#pragma once

#include <termios.h>

#include <string>

namespace dornake::e2e {

// Settings a terminal could plausibly have but that no program would restore by
// writing fixed defaults: a start from these tells "restored what it found" apart from
// "set something sane".
termios UnusualSettings();

// What differs between two terminal settings (modes, control characters, speeds), as
// text; empty when they are the same.
std::string SettingsDifference(const termios& expected, const termios& actual);

}  // namespace dornake::e2e
