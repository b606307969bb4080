/*
 * Checks the mapping from terminal colours to PC colour numbers against results written out by
 * hand. Each test walks a table of Case rows, calls PcColour on the row's colour and uses the
 * stream operator to name that colour when the result differs. No state passes from row to row, so
 * a row can be added alone.
 */
#include "e2e/harness/pc_colour.h"

#include <gtest/gtest.h>

namespace dornake::e2e {

// Has to sit in the namespace of TerminalColour itself, since argument-dependent lookup from
// inside GoogleTest does not look into an unnamed namespace.
std::ostream& operator<<(std::ostream& out, const TerminalColour& colour) {
  switch (colour.kind) {
    case TerminalColour::Kind::Default:
      return out << "default";
    case TerminalColour::Kind::Indexed:
      // As a plain std::uint8_t the value would print as a character: index 37 would show as a
      // percent sign.
      return out << "index " << int{colour.index};
    case TerminalColour::Kind::Rgb:
      return out << "rgb " << int{colour.red} << "," << int{colour.green} << ","
                 << int{colour.blue};
  }
  return out;
}

namespace {

struct Case {
  TerminalColour colour;
  int pc;
};

// Index 9 gives 8 + kPcOfAnsi[1] = 12; 16 is the first index past the sixteen.
TEST(PcColourTest, AnsiIndexesMapToThePcOrder) {
  const Case cases[] = {
      {TerminalColour::Indexed(0), 0},
      {TerminalColour::Indexed(1), 4},
      {TerminalColour::Indexed(2), 2},
      {TerminalColour::Indexed(3), 6},
      {TerminalColour::Indexed(4), 1},
      {TerminalColour::Indexed(5), 5},
      {TerminalColour::Indexed(6), 3},
      {TerminalColour::Indexed(7), 7},
      {TerminalColour::Indexed(8), 8},
      {TerminalColour::Indexed(9), 12},
      {TerminalColour::Indexed(11), 14},
      {TerminalColour::Indexed(12), 9},
      {TerminalColour::Indexed(14), 11},
      {TerminalColour::Indexed(15), 15},
      {TerminalColour::Indexed(16), kUnknownColour},
      {TerminalColour::Indexed(37), kUnknownColour},
      {TerminalColour::Default(), kDefaultColour},
  };
  for (const Case& c : cases) EXPECT_EQ(PcColour(c.colour), c.pc) << c.colour;
}

// Matches are exact: a blue of 0xAB is one off 0xAA and already gives kUnknownColour.
TEST(PcColourTest, VgaValuesMapToTheirPcNumbers) {
  const Case cases[] = {
      {TerminalColour::Rgb(0x00, 0x00, 0x00), 0},
      {TerminalColour::Rgb(0x00, 0x00, 0xAA), 1},
      {TerminalColour::Rgb(0x00, 0xAA, 0xAA), 3},
      {TerminalColour::Rgb(0xAA, 0x55, 0x00), 6},  // brown, not dark yellow
      {TerminalColour::Rgb(0xAA, 0xAA, 0x00), kUnknownColour},
      {TerminalColour::Rgb(0xAA, 0xAA, 0xAA), 7},
      {TerminalColour::Rgb(0x55, 0x55, 0x55), 8},
      {TerminalColour::Rgb(0x55, 0x55, 0xFF), 9},
      {TerminalColour::Rgb(0xFF, 0xFF, 0x55), 14},
      {TerminalColour::Rgb(0xFF, 0xFF, 0xFF), 15},
      {TerminalColour::Rgb(0x00, 0x00, 0xAB), kUnknownColour},
      {TerminalColour::Rgb(0x00, 0xAF, 0xAF), kUnknownColour},  // xterm's cube, not VGA
  };
  for (const Case& c : cases) EXPECT_EQ(PcColour(c.colour), c.pc) << c.colour;
}

}  // namespace
}  // namespace dornake::e2e
