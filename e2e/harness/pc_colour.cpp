#include "e2e/harness/pc_colour.h"

#include <array>

namespace dornake::e2e {

namespace {

// These tables are the harness's own, written apart from the program's palette on
// purpose: they are the independent check of the colours the program sends, so a wrong
// entry in the program's palette cannot also pass here.

// ANSI numbers red and blue, and yellow and cyan, the other way round from the PC's.
constexpr std::array<int, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  std::uint8_t red, green, blue;
};

constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<const char*, 16> kNames = {
    "black",      "blue",           "green",        "cyan",         "red",          "magenta",
    "brown",      "white",          "bright black", "bright blue",  "bright green", "bright cyan",
    "bright red", "bright magenta", "yellow",       "bright white",
};

}  // namespace

int PcColour(const TerminalColour& colour) {
  switch (colour.kind) {
    case TerminalColour::Kind::Default:
      return kDefaultColour;
    case TerminalColour::Kind::Indexed:
      if (colour.index < 8) return kPcOfAnsi[colour.index];
      if (colour.index < 16) return 8 + kPcOfAnsi[colour.index - 8u];
      return kUnknownColour;
    case TerminalColour::Kind::Rgb:
      for (std::size_t pc = 0; pc < kVgaPalette.size(); ++pc) {
        const Rgb& vga = kVgaPalette[pc];
        if (vga.red == colour.red && vga.green == colour.green && vga.blue == colour.blue) {
          return static_cast<int>(pc);
        }
      }
      return kUnknownColour;
  }
  return kUnknownColour;
}

const char* PcColourName(int pc_colour) {
  if (pc_colour >= 0 && pc_colour < 16) return kNames[static_cast<std::size_t>(pc_colour)];
  return pc_colour == kDefaultColour ? "default" : "unknown";
}

}  // namespace dornake::e2e
