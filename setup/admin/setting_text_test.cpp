/*
 * Tables of inputs and exact results fix how settings, held as code page 437 bytes, and
 * command-line text become text to show, JSON, or each other. The bool passed to three of the
 * functions says whether the text is UTF-8 or plain bytes. Text to show must not carry a raw
 * control character, while JSON must keep control bytes recoverable, so one byte can have a
 * different expected result in each table. Shown only labels the failing case.
 */
#include "setup/admin/setting_text.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/testing/shown_bytes.h"

namespace dornake {
namespace {

using namespace std::string_literals;
using testing::Shown;

TEST(SettingTextTest, ASettingIsShownAsItsGlyphsOnUtf8AndAsPlainAsciiOtherwise) {
  struct Case {
    std::string cp437;
    std::string utf8;
    std::string plain;
  };
  const Case cases[] = {
      {"Acme, Inc.", "Acme, Inc.", "Acme, Inc."},
      {"Caf\x82", "Café", "Caf?"},
      {"\x1b[31m", "←[31m", "?[31m"},
      {"a\tb\r\n", "a○b♪◙", "a?b??"},
      {"\x7f\xff\x9b", "⌂\u00a0¢", "???"},
      {"\x01\x1a", "☺→", "??"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownSetting(c.cp437, true), c.utf8) << Shown(c.cp437);
    EXPECT_EQ(ShownSetting(c.cp437, false), c.plain) << Shown(c.cp437);
  }
}

TEST(SettingTextTest, EveryByteShownOnUtf8ComesBackAsThatByte) {
  // The round trip is checked for bytes 1 to 255. Byte 9, for example, is shown as ○, and ○ must
  // be read back as 9.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string value(1, static_cast<char>(byte));
    const Cp437Value back = Cp437FromArgument(ShownSetting(value, true), true);
    // This must be an ASSERT: it leaves the test before the next line dereferences an empty
    // optional.
    ASSERT_TRUE(back.bytes.has_value()) << byte << ": " << back.refusal;
    EXPECT_EQ(*back.bytes, value) << byte;
  }
}

TEST(SettingTextTest, JsonTextEscapesQuotesBackslashesAndControlBytesAndGivesTheRestAsUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"Acme", R"("Acme")"},
      {"", R"("")"},
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"\x01\x1a\x1b\x1f\x7f", R"("\u0001\u001a\u001b\u001f\u007f")"},
      {"Caf\x82 \x9b\xe1\xff", "\"Café ¢ß\u00a0\""},
      {"/<>", R"("/<>")"},
  };
  for (const auto& [cp437, json] : cases) EXPECT_EQ(JsonText(cp437), json) << Shown(cp437);
}

TEST(SettingTextTest, AnArgumentInAMessageNeverBringsAControlCharacter) {
  // A well-formed but unprintable character costs one '?', as U+009B does with its two bytes,
  // while malformed input costs one per byte. The literals are split before "1m" because a hex
  // escape takes in every hex digit that follows it.
  const std::tuple<std::string, bool, std::string> cases[] = {
      {"--bogus", true, "--bogus"},
      {"Café", true, "Café"},
      {"Café", false, "Caf??"},
      {"\x1b[2J", true, "?[2J"},
      {"a\nb\tc\x7f", true, "a?b?c?"},
      {"\xc2\x9b"
       "1m",
       true, "?1m"},  // U+009B, the one-character CSI
      {"\x9b"
       "1m",
       true, "?1m"},                  // not UTF-8
      {"\xe2\x82", true, "??"},       // a cut sequence
      {"\xc0\xaf", true, "??"},       // an overlong '/'
      {"\xed\xa0\x80", true, "???"},  // a surrogate
      {"\xe2\x82\xac", false, "???"},
  };
  for (const auto& [text, utf8, shown] : cases) {
    EXPECT_EQ(ShownArgument(text, utf8), shown) << Shown(text) << (utf8 ? " on UTF-8" : "");
  }
}

TEST(SettingTextTest, AValueIsTakenAsUtf8OnAUtf8LocaleAndAsBytesOtherwise) {
  struct Case {
    std::string given;
    bool utf8;
    // Holds no value exactly in the cases that expect a refusal text.
    std::optional<std::string> cp437;
    std::string refusal;
  };
  // Both a control byte and its glyph are taken: "\r" and "♪" each give byte 13. A refusal quotes
  // the character beside its number, but U+0085 is a control character and is named by number
  // alone.
  const Case cases[] = {
      {"Smith, Jones & Co", true, "Smith, Jones & Co", ""},
      {"Café ½ ß", true, "Caf\x82 \xab \xe1", ""},
      {"β", true, "\xe1", ""},  // the other glyph for the same byte
      {"a\tb\r\n\x1b", true, "a\tb\r\n\x1b", ""},
      {"☺♪", true, "\x01\x0d", ""},
      {"\u00a0", true, "\xff", ""},
      {"", true, "", ""},
      {"€5", true, std::nullopt, "code page 437 has no '€' (U+20AC)"},
      {"😀", true, std::nullopt, "code page 437 has no '😀' (U+1F600)"},
      {"\xc2\x85", true, std::nullopt, "code page 437 has no U+0085"},
      {"Caf\xe9", true, std::nullopt, "the value is not valid UTF-8"},
      {"\x80", true, std::nullopt, "the value is not valid UTF-8"},  // a lone continuation
      {"a\xbf", true, std::nullopt, "the value is not valid UTF-8"},
      {"\xc2", true, std::nullopt, "the value is not valid UTF-8"},  // cut
      {"\xc0\x80", true, std::nullopt, "the value is not valid UTF-8"},  // overlong
      {"\xf4\x90\x80\x80", true, std::nullopt, "the value is not valid UTF-8"},  // past U+10FFFF
      {"Caf\xe9", false, "Caf\xe9", ""},
      {"€", false, "\xe2\x82\xac", ""},
  };
  for (const Case& c : cases) {
    const Cp437Value value = Cp437FromArgument(c.given, c.utf8);
    // Comparing whole optionals tells an empty value from a refused one: "" must give an empty
    // string, "€5" no value.
    EXPECT_EQ(value.bytes, c.cp437) << Shown(c.given);
    EXPECT_EQ(value.refusal, c.refusal) << Shown(c.given);
  }
}

// A path's bytes as JSON: UTF-8 as it is, every other byte as the lone surrogate that
// Python's surrogateescape reads back as that byte.
TEST(SettingTextTest, PathBytesAsJsonKeepEveryByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"/srv/shop/DORNAKE.CFG", R"("/srv/shop/DORNAKE.CFG")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},              // UTF-8 stays
      {"caf\xe9", R"("caf\udce9")"},                     // Latin-1
      {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},       // a surrogate's own bytes
      {"\xc0\xaf", R"("\udcc0\udcaf")"},                 // an overlong form
      {"\xe2\x82", R"("\udce2\udc82")"},                 // a cut sequence
      {"\xe2\x82\xac\xff", "\"\xe2\x82\xac\\udcff\""},   // a character, then a stray byte
      {"a\"b\\c\n\x01\x7f", R"("a\"b\\c\n\u0001\u007f")"},
  };
  for (const auto& [bytes, json] : cases) {
    EXPECT_EQ(JsonBytes(bytes), json) << Shown(bytes);
  }
}

}  // namespace
}  // namespace dornake
