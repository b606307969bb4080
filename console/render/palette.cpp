/*
 * Builds the SGR bytes that move a terminal from one colour pair to another at a given colour
 * depth. AppendColourChange first reduces both pairs to what the depth can show, then weighs a
 * sequence of just the differing parts against a reset that sets everything again.
 */
#include "console/render/palette.h"

#include <array>

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

constexpr std::array<Rgb, 16> kVga{{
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

// Indexed by the low three bits, it swaps bits 0 and 2: 1 becomes 4, 3 becomes 6, while 2 and 5
// stay.
constexpr std::array<int, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

// The separator depends on the last character, so `out` must hold the open sequence alone: nothing
// goes before the first parameter after '['.
void AppendParameter(std::string& out, int value) {
  if (!out.empty() && out.back() != '[') out += ';';
  out += std::to_string(value);
}

void AppendRgb(std::string& out, int selector, Rgb rgb) {
  AppendParameter(out, selector);
  AppendParameter(out, 2);
  AppendParameter(out, rgb.red);
  AppendParameter(out, rgb.green);
  AppendParameter(out, rgb.blue);
}

void AppendForeground(std::string& out, int colour, ColourDepth depth) {
  if (depth == ColourDepth::Direct) return AppendRgb(out, 38, VgaColour(colour));
  const int ansi = AnsiColour(colour);
  // PC colour 4 is ANSI 1 and gives 31; its bright form 12 is ANSI 9 and gives 91.
  AppendParameter(out, ansi < 8 ? 30 + ansi : 90 + ansi - 8);
}

void AppendBackground(std::string& out, int colour, ColourDepth depth) {
  if (depth == ColourDepth::Direct) return AppendRgb(out, 48, VgaColour(colour));
  const int ansi = AnsiColour(colour);
  AppendParameter(out, ansi < 8 ? 40 + ansi : 100 + ansi - 8);
}

// "ESC [ 0 ; fg ; bg [; 5] m": every colour set again after a reset.
std::string FullChange(ColourPair to, ColourDepth depth) {
  std::string sgr(sequences::kSgrResetStart);
  if (depth == ColourDepth::None) return sgr + 'm';
  AppendForeground(sgr, to.foreground & 15, depth);
  AppendBackground(sgr, to.background, depth);
  if (Blinks(to)) AppendParameter(sgr, 5);
  return sgr + 'm';
}

}  // namespace

Rgb VgaColour(int colour) {
  return kVga[static_cast<std::size_t>(colour & 15)];
}

int AnsiColour(int colour) {
  const int base = kAnsiOfPc[static_cast<std::size_t>(colour & 7)];
  return (colour & 8) != 0 ? base + 8 : base;
}

void AppendColourChange(std::optional<ColourPair> from, ColourPair to, ColourDepth depth,
                        std::string& out) {
  // Reduced before comparing: with eight colours, 12 and 4 both become 4, so that change costs no
  // bytes.
  to = ShownPair(to, depth);
  if (!from) {
    out += FullChange(to, depth);
    return;
  }
  const ColourPair was = ShownPair(*from, depth);
  if (was == to) return;
  std::string sgr(sequences::kCsi);
  // The blink bit is masked out, so going from 7 to 23 sends only the 5.
  if ((was.foreground & 15) != (to.foreground & 15)) {
    AppendForeground(sgr, to.foreground & 15, depth);
  }
  if (was.background != to.background) AppendBackground(sgr, to.background, depth);
  if (Blinks(was) != Blinks(to)) AppendParameter(sgr, Blinks(to) ? 5 : 25);
  sgr += 'm';
  // Switching blink off costs "25"; a reset "0" and both colours can be shorter.
  std::string full = FullChange(to, depth);
  // Blink off with both colours new: "31;44;25" takes 11 bytes in all, "0;31;44" takes 10. A tie
  // keeps the partial change.
  out += full.size() < sgr.size() ? full : sgr;
}

}  // namespace dornake
