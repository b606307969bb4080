#pragma once

#include <cstdint>

namespace dornake::e2e {

// A colour as the terminal holds it for a cell.
struct TerminalColour {
  enum class Kind : std::uint8_t { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  std::uint8_t index = 0;  // Indexed: the palette entry
  std::uint8_t red = 0;    // Rgb
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  static constexpr TerminalColour Default() { return {}; }
  static constexpr TerminalColour Indexed(std::uint8_t i) { return {Kind::Indexed, i, 0, 0, 0}; }
  static constexpr TerminalColour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {Kind::Rgb, 0, r, g, b};
  }
};

// The terminal's own foreground or background, not one the program chose.
inline constexpr int kDefaultColour = -1;
// A colour that is neither a PC colour of the 16-colour palette nor of the VGA one.
inline constexpr int kUnknownColour = -2;

// The PC text-mode colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 white, 8 to 15 the bright forms) that a terminal colour shows: the 16 ANSI
// colours in their own order, or the VGA palette as 24-bit values.
int PcColour(const TerminalColour& colour);

// "black", "bright blue", "default", ... for failure messages.
const char* PcColourName(int pc_colour);

}  // namespace dornake::e2e
