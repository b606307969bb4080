/*
 * Checks the bytes of single colour changes at the sixteen-colour and 24-bit depths, then how
 * bright colours relate to their base in both colour mappings. The changes include unknown
 * starting colours, blink going on and off, and pairs that differ in number but show alike. Whole
 * sequences are compared, so a new order of parameters fails here even where a terminal would show
 * the same.
 */
#include "console/render/palette.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dornake {
namespace {

struct ChangeCase {
  // No value stands for a terminal whose colours are not known, which forces the reset form.
  std::optional<ColourPair> from;
  ColourPair to;
  bool truecolor;
  const char* expected;
  ColourDepth depth() const { return truecolor ? ColourDepth::Direct : ColourDepth::Sixteen; }
};

TEST(PaletteTest, ColourChangesAreTheShortestSgr) {
  const ChangeCase cases[] = {
      {std::nullopt, {1, 3}, false, "\x1b[0;34;46m"},  // unknown: reset, then both
      {std::nullopt, {16, 0}, false, "\x1b[0;30;40;5m"},
      {ColourPair{1, 3}, {1, 3}, false, ""},
      {ColourPair{1, 3}, {7, 3}, false, "\x1b[37m"},
      {ColourPair{1, 3}, {1, 0}, false, "\x1b[40m"},
      {ColourPair{1, 3}, {7, 0}, false, "\x1b[37;40m"},
      {ColourPair{1, 3}, {17, 3}, false, "\x1b[5m"},
      {ColourPair{17, 3}, {1, 3}, false, "\x1b[25m"},
      {ColourPair{17, 3}, {7, 0}, false, "\x1b[0;37;40m"},  // the reset is shorter than 25
      {ColourPair{0, 0}, {15, 8}, false, "\x1b[97m"},       // no bright background: 8 is 0
      {ColourPair{0, 0}, {12, 14}, false, "\x1b[91;43m"},   // PC red is ANSI 1, brown 3
      {ColourPair{0, 0}, {0, 11}, true, "\x1b[48;2;0;170;170m"},
      {ColourPair{0, 3}, {0, 11}, false, ""},
      {ColourPair{0, 0}, {6, 5}, false, "\x1b[33;45m"},
      {ColourPair{0, 0}, {1, 3}, true, "\x1b[38;2;0;0;170;48;2;0;170;170m"},
      {ColourPair{0, 0}, {6, 0}, true, "\x1b[38;2;170;85;0m"},  // VGA brown, not dark yellow
      {ColourPair{7, 0}, {23, 0}, true, "\x1b[5m"},
  };
  for (const ChangeCase& c : cases) {
    std::string out;
    AppendColourChange(c.from, c.to, c.depth(), out);
    std::string shown;
    // Escape bytes are spelled out on both sides, so a failure prints readable text instead of
    // changing the log's colours.
    for (char ch : out) shown += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
    std::string expected;
    for (const char* ch = c.expected; *ch != 0; ++ch) {
      expected += *ch == '\x1b' ? std::string("\\e") : std::string(1, *ch);
    }
    // The conversion to int makes the stream print numbers; a std::uint8_t would come out as a
    // character.
    EXPECT_EQ(shown, expected) << "to " << int{c.to.foreground} << "," << int{c.to.background}
                               << (c.from ? "" : " from unknown")
                               << (c.truecolor ? " in 24-bit" : "");
  }
}

TEST(PaletteTest, BrightColoursAreTheBrightFormsOfTheirBase) {
  for (int colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    // For instance, PC 4 gives ANSI 1 and PC 12 gives ANSI 9.
    EXPECT_EQ(AnsiColour(colour + 8), AnsiColour(colour) + 8);
    const Rgb base = VgaColour(colour);
    const Rgb bright = VgaColour(colour + 8);
    // Colour 6 goes from green 0x55 to 0xFF, a rise of 0xAA, so of its components only blue is
    // checked.
    if (colour != 6) {  // brown has its own green
      EXPECT_EQ(bright.red, base.red + 0x55);
      EXPECT_EQ(bright.green, base.green + 0x55);
    }
    EXPECT_EQ(bright.blue, base.blue + 0x55);
  }
}

}  // namespace
}  // namespace dornake
