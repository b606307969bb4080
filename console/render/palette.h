#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/model/screen.h"

namespace dornake {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours a terminal can show: none (monochrome: colours are never set), the eight
// ANSI colours (the bright forms shown as their base), the sixteen ANSI colours, or any
// colour in 24 bits (the VGA palette itself).
enum class ColourDepth : std::uint8_t { None, Eight, Sixteen, Direct };

// The standard VGA colour of PC colour number `colour` (0 to 15).
Rgb VgaColour(int colour);
// The ANSI colour index (0 to 15) that stands for PC colour number `colour` (0 to 15):
// the PC counts blue, green, red; ANSI counts red, green, blue.
int AnsiColour(int colour);

// A pair as the terminal can show it: foregrounds 16 to 31 are 0 to 15 blinking; the
// bright forms are the foreground's alone, so backgrounds 8 to 15 show as 0 to 7.
// Values beyond the console's range are taken modulo 32 and 8. With eight colours the
// bright foregrounds show as their base; without colours every pair is white on black.
// Inline: every cell a frame converts passes here.
inline ColourPair ShownPair(ColourPair pair, ColourDepth depth = ColourDepth::Sixteen) {
  switch (depth) {
    case ColourDepth::None:
      return ColourPair{7, 0};
    case ColourDepth::Eight:
      return ColourPair{static_cast<std::uint8_t>(pair.foreground & 23),
                        static_cast<std::uint8_t>(pair.background & 7)};
    case ColourDepth::Sixteen:
    case ColourDepth::Direct:
      break;
  }
  return ColourPair{static_cast<std::uint8_t>(pair.foreground & 31),
                    static_cast<std::uint8_t>(pair.background & 7)};
}
inline bool Blinks(ColourPair pair) {
  return (pair.foreground & 16) != 0;
}

// Appends the shortest SGR sequence that takes the terminal's colours from `from`
// (no value: not known) to `to`; nothing when they are the same. From an unknown
// state every attribute is reset first, so no bold, reverse or underline stays on;
// without colours that reset is all there is.
void AppendColourChange(std::optional<ColourPair> from, ColourPair to, ColourDepth depth,
                        std::string& out);

}  // namespace dornake
