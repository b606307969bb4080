/*
 * Checks the conversions between code page 437 bytes and Unicode in both directions. Glyphs come
 * back as UTF-8, so a small decoder first reduces each to a single code point, or to no value if
 * it is not exactly one character. Sample glyphs pin the table to known characters, a round trip
 * covers bytes 1 to 255, and a last table covers code points that share a byte or have none.
 */
#include "console/model/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dornake {
namespace {

// The code point of a string that holds exactly one well-formed UTF-8 character.
std::optional<char32_t> OnlyCodePoint(std::string_view s) {
  if (s.empty()) return std::nullopt;
  auto lead = static_cast<unsigned char>(s[0]);
  // The lead byte gives the length. Bytes 0x80 to 0xC1 get 0 and are refused: they are
  // continuation bytes or could only start an overlong form.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || s.size() != length) return std::nullopt;
  // The shift leaves just the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. For E2 98 BA the value goes 0x2, 0x98, 0x263A.
  char32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0u) != 0x80u) return std::nullopt;
    value = (value << 6) | (c & 0x3Fu);
  }
  return value;
}

struct GlyphCase {
  std::uint8_t byte;
  char32_t code_point;
};

// Some bytes from every part of the code page.
constexpr GlyphCase kGlyphs[] = {
    {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
    {0x0D, U'\u266A'}, {0x10, U'\u25BA'}, {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x1B, U'\u2190'},
    {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
    {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x9E, U'\u20A7'}, {0x9F, U'\u0192'}, {0xA9, U'\u2310'},
    {0xAB, U'\u00BD'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'},
    {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'},
    {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFC, U'\u207F'}, {0xFE, U'\u25A0'},
    {0xFF, U'\u00A0'},
};

TEST(Cp437Glyph, ShowsThePcGlyphOfEachByte) {
  for (const GlyphCase& c : kGlyphs) {
    // The byte is widened to int so that a failure message prints its number rather than a
    // character.
    EXPECT_EQ(OnlyCodePoint(Cp437Glyph(c.byte)), c.code_point) << "byte " << int{c.byte};
  }
}

TEST(Cp437Glyph, EveryByteIsOneCharacterAndTheReverseGivesItBack) {
  // Byte 0 is left out because it shows as a space, which the reverse gives back as 0x20. The
  // counter is an int, since an 8-bit one could never reach 256.
  for (int b = 1; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    std::optional<char32_t> code_point = OnlyCodePoint(Cp437Glyph(byte));
    ASSERT_TRUE(code_point.has_value()) << "byte " << b;
    // This also proves the 255 glyphs distinct: two bytes with the same code point could not both
    // come back.
    EXPECT_EQ(Cp437FromUnicode(*code_point), byte) << "byte " << b;
  }
}

TEST(Cp437Glyph, PrintableAsciiIsItself) {
  // Stops at 126, because 127 has a PC glyph of its own.
  for (int b = 32; b < 127; ++b) {
    EXPECT_EQ(Cp437Glyph(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)))
        << "byte " << b;
  }
}

struct ReverseCase {
  char32_t code_point;
  std::optional<std::uint8_t> byte;
};

TEST(Cp437FromUnicode, MapsWhatTheCodePageHasAndNothingElse) {
  // The reverse maps several code points to one byte: U+03B2 gives 0xE1, whose own glyph is
  // U+00DF, and U+03BC gives 0xE6, whose own glyph is U+00B5.
  const ReverseCase cases[] = {
      {U' ', 0x20},
      {U'z', 0x7A},
      {U'\u00E9', 0x82},
      {U'\u2588', 0xDB},
      {U'\u03B2', 0xE1},
      {U'\u03BC', 0xE6},  // glyphs other fonts draw for the same cells
      {U'\u2126', 0xEA},
      {U'\u00A0', 0xFF},
      {U'\u0000', std::nullopt},
      {U'\u0001', std::nullopt},  // control codes are no glyphs
      {U'\u001B', std::nullopt},
      {U'\u007F', std::nullopt},
      {U'\u0080', std::nullopt},
      {U'\u009B', std::nullopt},
      {U'\u00A4', std::nullopt},
      {U'\u20AC', std::nullopt},
      {U'\uFFFD', std::nullopt},
      {U'\U0001F600', std::nullopt},
      {char32_t{0x110000}, std::nullopt},
  };
  for (const ReverseCase& c : cases) {
    EXPECT_EQ(Cp437FromUnicode(c.code_point), c.byte)
        << "U+" << std::hex << static_cast<std::uint32_t>(c.code_point);
  }
}

}  // namespace
}  // namespace dornake
