#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/screen.h"

namespace dornake {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The standard VGA colour of PC colour number `colour` (0 to 15).
Rgb VgaColour(int colour);
// The ANSI colour index (0 to 15) that stands for PC colour number `colour` (0 to 15):
// the PC counts blue, green, red; ANSI counts red, green, blue.
int AnsiColour(int colour);

// A pair as the terminal can show it: foregrounds 16 to 31 are 0 to 15 blinking; the
// bright forms are the foreground's alone, so backgrounds 8 to 15 show as 0 to 7.
// Values beyond the console's range are taken modulo 32 and 8.
ColourPair ShownPair(ColourPair pair);
inline bool Blinks(ColourPair pair) {
  return (pair.foreground & 16) != 0;
}

// Appends the shortest SGR sequence that takes the terminal's colours from `from`
// (no value: not known) to `to`; nothing when they are the same. From an unknown
// state every attribute is reset first, so no bold, reverse or underline stays on.
void AppendColourChange(std::optional<ColourPair> from, ColourPair to, bool truecolor,
                        std::string& out);

}  // namespace dornake
