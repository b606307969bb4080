#pragma once

#include <termios.h>

#include <string>

namespace dornake::testing {

// Settings a terminal could plausibly have but that no program would restore by
// writing fixed defaults: a start from these tells "restored what it found" apart from
// "set something sane".
termios UnusualSettings();

// Settings of a terminal as a shell leaves it: line editing, echo, signals, flow control,
// output processing.
termios CookedSettings();

// Whether two settings are the same in every mode, control character and speed.
bool SameSettings(const termios& a, const termios& b);

// What differs between two terminal settings (modes, control characters, speeds), as
// text; empty when they are the same.
std::string SettingsDifference(const termios& expected, const termios& actual);

}  // namespace dornake::testing
