#include "console/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/testing/decoded_keys.h"

namespace dornake {
namespace {

constexpr Key N(KeyName name) {
  return Key::Named(name);
}
constexpr Key kOther = N(KeyName::Other);
constexpr Key kEsc = Key::Char(27);

struct BytesCase {
  std::string_view bytes;
  std::vector<Key> keys;  // after the short wait
};

KeyDecoder::Options Xterm() {
  KeyDecoder::Options options;
  options.term = "xterm-256color";
  return options;
}

void ExpectCases(const std::vector<BytesCase>& cases, const KeyDecoder::Options& options) {
  for (const BytesCase& c : cases) {
    std::string want = DescribeKeys(c.keys);
    EXPECT_EQ(DescribeKeys(DecodeAll(c.bytes, options)), want) << "bytes " << ShowBytes(c.bytes);
    EXPECT_EQ(DescribeKeys(DecodeByteByByte(c.bytes, options)), want)
        << "bytes fed one by one " << ShowBytes(c.bytes);
  }
}

TEST(KeyDecoder, SingleBytesAreCharactersWithTheirCodes) {
  ExpectCases(
      {
          {"a", {Key::Char('a')}},
          {"~", {Key::Char('~')}},
          {" ", {Key::Char(' ')}},
          {"\x03", {Key::Char(3)}},  // the break in an entry line, an answer elsewhere
          {"\r", {Key::Char(13)}},
          {"\n", {Key::Char(10)}},
          {"\t", {Key::Char(9)}},
          {"\x08", {Key::Char(8)}},
          {"\x7f", {Key::Char(8)}},  // the Backspace key of most terminals
          {"\x1c", {Key::Char(28)}},
          {"\x1f", {Key::Char(31)}},
          {std::string_view("\0", 1), {N(KeyName::Ctrl2)}},
          {"ab\x1b[Acd",
           {Key::Char('a'), Key::Char('b'), N(KeyName::Up), Key::Char('c'), Key::Char('d')}},
      },
      Xterm());
}

TEST(KeyDecoder, EscapeAloneAndWithAlt) {
  ExpectCases(
      {
          {"\x1b", {kEsc}},
          {"\x1b"
           "a",
           {Key::AltOf('a')}},
          {"\x1b"
           "Z",
           {Key::AltOf('Z')}},
          {"\x1b"
           "5",
           {Key::AltOf('5')}},
          {"\x1b-", {Key::AltOf('-')}},
          {"\x1b=", {Key::AltOf('=')}},
          {"\x1bO", {Key::AltOf('O')}},  // nothing followed: not the start of SS3
          {"\x1b[", {kOther}},           // Alt-[
          {"\x1b,", {kOther}},
          {"\x1b\r", {kOther}},    // Alt-Enter
          {"\x1b\x7f", {kOther}},  // Alt-Backspace
          {"\x1b\xc3\xa9", {kOther}},
          {"\x1b\x1b", {kEsc, kEsc}},
          {"\x1b\x1b\x1b", {kEsc, kEsc, kEsc}},
          {"\x1b\x1b"
           "x",
           {kEsc, Key::AltOf('x')}},
          {"\x1b\x1b[", {kEsc, kOther}},
          {"\x1bO\r", {Key::AltOf('O'), Key::Char(13)}},
      },
      Xterm());
}

TEST(KeyDecoder, UnknownSequencesAreOneKeyWithoutACharacter) {
  ExpectCases(
      {
          {"\x1b[99~", {kOther}},
          {"\x1b[~", {kOther}},
          {"\x1b[;5~", {kOther}},
          {"\x1b[?1;2c", {kOther}},
          {"\x1b[>0;276;0c", {kOther}},
          {"\x1b[200~", {kOther}},
          {"\x1b[1;2;3;4~", {kOther}},
          {"\x1b[27;5;9~", {kOther}},
          {"\x1b[1:2A", {kOther}},
          {"\x1b[97;5u", {kOther}},
          {"\x1b[ q", {kOther}},
          {"\x1b[1 2q", {kOther}},
          {"\x1b[I", {kOther}},
          {"\x1bOz", {kOther}},
          {"\x1b[99999999999999999999~", {kOther}},
          {"\x1b[1;5", {kOther}},                 // broken off by the wait
          {"\x1b[1\r", {kOther, Key::Char(13)}},  // broken off by a byte that cannot go on
          {"\x1b[\x1b[A", {kOther, N(KeyName::Up)}},
          {"\x1b[1\xc3\xa9", {kOther, Key::Char(0x82)}},
          {"\x1bO1\x03", {kOther, Key::Char(3)}},
          {"\x1b[[\r", {kOther, Key::Char(13)}},
      },
      Xterm());
}

TEST(KeyDecoder, OverlongSequenceIsOneKeyAndKeepsNothing) {
  const std::string digits(10000, '1');
  const BytesCase cases[] = {
      {"~x", {kOther, Key::Char('x')}},
      {"A", {kOther}},
      {";5~x", {kOther, Key::Char('x')}},
      {"\r", {kOther, Key::Char(13)}},  // broken off: the byte is read for itself
  };
  for (const BytesCase& c : cases) {
    std::string bytes = "\x1b[" + digits + std::string(c.bytes);
    EXPECT_EQ(DescribeKeys(DecodeAll(bytes)), DescribeKeys(c.keys))
        << "ending " << ShowBytes(c.bytes);
    EXPECT_EQ(DescribeKeys(DecodeByteByByte(bytes)), DescribeKeys(c.keys))
        << "ending " << ShowBytes(c.bytes);
  }
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1b[" + digits, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout(keys);
  EXPECT_EQ(DescribeKeys(keys), "Other");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("x\x1b", keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(120)");
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[1;", keys);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("5D\x1b", keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(120) CtrlLeft");
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout(keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(120) CtrlLeft Char(27)");
  EXPECT_FALSE(decoder.Pending());
  decoder.Timeout(keys);
  EXPECT_EQ(keys.size(), 3u);
}

TEST(KeyDecoder, CursorReportOnlyWhileAwaited) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.ExpectCursorReport(true);
  decoder.Feed("a\x1b[12;40", keys);
  EXPECT_FALSE(decoder.TakeCursorReport().has_value());
  decoder.Feed("Rb", keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(97) Char(98)");
  EXPECT_EQ(decoder.TakeCursorReport(), (Position{12, 40}));
  EXPECT_FALSE(decoder.TakeCursorReport().has_value());

  decoder.Feed("\x1b[R\x1b[1;5R", keys);  // no row and column: F3
  EXPECT_EQ(DescribeKeys(keys), "Char(97) Char(98) F3");
  EXPECT_EQ(decoder.TakeCursorReport(), (Position{1, 5}));

  decoder.ExpectCursorReport(false);
  decoder.Feed("\x1b[1;5R", keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(97) Char(98) F3 F3+Ctrl");
  EXPECT_FALSE(decoder.TakeCursorReport().has_value());
}

TEST(KeyDecoder, Utf8TextIsItsCodePageByte) {
  ExpectCases(
      {
          {"A", {Key::Char('A')}},
          {"\xc3\x87", {Key::Char(0x80)}},      // Ç
          {"\xc3\xa9", {Key::Char(0x82)}},      // é
          {"\xc3\xbc", {Key::Char(0x81)}},      // ü
          {"\xc2\xbd", {Key::Char(0xAB)}},      // ½
          {"\xc2\xa0", {Key::Char(0xFF)}},      // no-break space
          {"\xe2\x96\x91", {Key::Char(0xB0)}},  // ░
          {"\xce\xb1", {Key::Char(0xE0)}},      // α
          {"\xce\xb2", {Key::Char(0xE1)}},      // β, drawn as the sharp s
          // Characters the text can't hold: keys without a character.
          {"\xe2\x82\xac", {kOther}},  // € is not in the code page
          {"\xf0\x9f\x98\x80", {kOther}},
          {"\xe2\x99\xa5", {kOther}},  // ♥ would be code 3, the break
          {"\xe2\x86\x90", {kOther}},  // ← would be Esc
          {"\xe2\x8c\x82", {kOther}},  // ⌂
          {"\xc2\x9b", {kOther}},          // a C1 control is no character
          {"\xc3\xa9\xc3\xa8", {Key::Char(0x82), Key::Char(0x8A)}},
      },
      Xterm());
}

// A terminal left sending ISO-8859-1 under a UTF-8 locale: each byte that begins no whole
// UTF-8 character is its ISO-8859-1 character, and what follows it is read again.
TEST(KeyDecoder, BytesOfNoUtf8CharacterAreLatin1) {
  ExpectCases(
      {
          {"\x80", {kOther}},                             // a C1 control
          {"\xbf\xbf", {Key::Char(0xA8), Key::Char(0xA8)}},  // ¿¿
          {"\xc3", {kOther}},                             // Ã is not in the code page
          {"\xc3"
           "A",
           {kOther, Key::Char('A')}},
          {"\xe2\x82", {Key::Char(0x83), kOther}},  // â, a C1 control
          {"\xe2\x82"
           "A",
           {Key::Char(0x83), kOther, Key::Char('A')}},
          {"\xf0\x9f\x98", {kOther, kOther, kOther}},         // ð and two C1 controls
          {"\xc0\x80", {kOther, kOther}},                    // overlong: À, a C1
          {"\xe0\x80\x80", {Key::Char(0x85), kOther, kOther}},  // à
          {"\xed\xa0\x80", {Key::Char(0xA1), Key::Char(0xFF), kOther}},  // a surrogate: í, no-break space
          {"\xf4\x90\x80\x80", {Key::Char(0x93), kOther, kOther, kOther}},  // beyond U+10FFFF: ô
          {"\xff", {Key::Char(0x98)}},                                    // ÿ
          {"\xc3\x1b[A", {kOther, N(KeyName::Up)}},
          {"Pe\xf1"
           "a",
           {Key::Char('P'), Key::Char('e'), Key::Char(0xA4), Key::Char('a')}},  // Peña
      },
      Xterm());
}

// The terminal may send UTF-8 whatever the locale says (an ssh session without LANG), and
// Latin-1 beside it.
TEST(KeyDecoder, Utf8CharactersAndOtherBytesAsLatin1Together) {
  ExpectCases(
      {
          {"\xe9", {Key::Char(0x82)}},  // é
          {"\xc7", {Key::Char(0x80)}},  // Ç
          {"\xdf", {Key::Char(0xE1)}},  // ß
          {"\xb5", {Key::Char(0xE6)}},  // µ
          {"\xa0", {Key::Char(0xFF)}},
          {"\xa4", {kOther}},  // ¤
          {"\x80", {kOther}},  // a C1 control
          {"\x1b\xe9", {kOther}},
          // Whole UTF-8 characters: Peña, Müller, é, ½, ░; the euro sign is not in the page.
          {"Pe\xc3\xb1"
           "a",
           {Key::Char('P'), Key::Char('e'), Key::Char(0xA4), Key::Char('a')}},
          {"M\xc3\xbcller",
           {Key::Char('M'), Key::Char(0x81), Key::Char('l'), Key::Char('l'), Key::Char('e'),
            Key::Char('r')}},
          {"\xc3\xa9", {Key::Char(0x82)}},
          {"\xc2\xbd", {Key::Char(0xAB)}},
          {"\xe2\x96\x91", {Key::Char(0xB0)}},
          {"\xe2\x82\xac", {kOther}},
          {"\x1b\xc3\xa9", {kOther}},  // Alt with it
          // Bytes of no whole UTF-8 character keep their ISO-8859-1 meaning, each by itself.
          {"\xe9t\xe9", {Key::Char(0x82), Key::Char('t'), Key::Char(0x82)}},
          {"\xc3", {kOther}},                                            // Ã, and nothing followed
          {"\xc3(", {kOther, Key::Char('(')}},                           // Ã (
          {"\xe2\x96\xe9", {Key::Char(0x83), kOther, Key::Char(0x82)}},  // â, a C1, é
          {"\xc0\xaf", {kOther, kOther}},                                // overlong: À and ¯
          {"\xf1\xc3\xb1", {Key::Char(0xA4), Key::Char(0xA4)}},  // ñ in ISO-8859-1, then in UTF-8
          {"\xc3\x1b[A", {kOther, N(KeyName::Up)}},
      },
      Xterm());
}

KeyDecoder::Options InMultiplexer(std::string term) {
  KeyDecoder::Options options;
  options.term = std::move(term);
  options.multiplexer = true;
  return options;
}

// tmux and GNU screen send Esc and the key typed after it within their escape time in one
// write: the two keys, and not Alt with the second.
TEST(KeyDecoder, InsideAMultiplexerEscAndTheNextKeyAreTwoKeys) {
  const Key n = Key::Char('n');
  for (std::string_view term : {"tmux-256color", "screen", "xterm-256color"}) {
    ExpectCases(
        {
            {"\x1bn", {kEsc, n}},
            {"\x1bnew", {kEsc, n, Key::Char('e'), Key::Char('w')}},
            {"\x1b"
             "5",
             {kEsc, Key::Char('5')}},
            {"\x1b ", {kEsc, Key::Char(' ')}},
            {"\x1b,", {kEsc, Key::Char(',')}},
            {"\x1b\r", {kEsc, Key::Char(13)}},
            {"\x1b\x7f", {kEsc, Key::Char(8)}},
            {"\x1b\t", {kEsc, Key::Char(9)}},
            {"\x1b\xc3\xa9", {kEsc, Key::Char(0x82)}},
            {"\x1b\x1b", {kEsc, kEsc}},
            {"\x1b\x1bn", {kEsc, kEsc, n}},
            {"\x1bO", {kEsc, Key::Char('O')}},  // Esc, then a capital O
            {"\x1b[", {kEsc, Key::Char('[')}},
            {"\x1bO\x1b", {kEsc, Key::Char('O'), kEsc}},
            // Esc, then a capital O and a letter within the escape time: an SS3 sequence,
            // as GNU screen passes on the outer terminal's (rxvt's Ctrl-Left below).
            {"\x1bOhio", {kOther, Key::Char('i'), Key::Char('o')}},
            {"\x1bO\r", {kEsc, Key::Char('O'), Key::Char(13)}},
            {"\x1b[\r", {kEsc, Key::Char('['), Key::Char(13)}},
            // The multiplexer's own sequences still begin with ESC [ and ESC O.
            {"\x1b[A", {N(KeyName::Up)}},
            {"\x1bOA", {N(KeyName::Up)}},
            {"\x1bOP", {Key::Fn(1)}},
            {"\x1bOS", {Key::Fn(4)}},
            {"\x1bOd", {N(KeyName::CtrlLeft)}},
            {"\x1bOH", {N(KeyName::Home)}},
            {"\x1b[1~", {N(KeyName::Home)}},
            {"\x1b[1;5D", {N(KeyName::CtrlLeft)}},
            {"\x1b[15;2~", {Key::Fn(5, kShift)}},
            {"\x1b\x1b[A", {kOther}},
            {"\x1b[Z", {N(KeyName::ShiftTab)}},
        },
        InMultiplexer(std::string(term)));
  }
}

TEST(KeyDecoder, ShiftTabOfTheLinuxConsoleIsAltTabElsewhere) {
  KeyDecoder::Options linux_console;
  linux_console.term = "linux";
  ExpectCases({{"\x1b\t", {N(KeyName::ShiftTab)}}, {"\x1b\r", {kOther}}}, linux_console);
  ExpectCases({{"\x1b\t", {kOther}}}, Xterm());
}

// Whatever the bytes, each key is one the PC has, every byte goes into a key, and how the
// bytes are split between reads changes nothing.
bool IsValidKey(const Key& key) {
  switch (key.name) {
    case KeyName::Character:
      return key.code != 0 && key.function == 0 && key.modifiers == 0;
    case KeyName::Function:
      return key.code == 0 && key.function >= 1 && key.function <= 12 &&
             (key.modifiers & ~(kShift | kAlt | kCtrl)) == 0;
    case KeyName::Alt: {
      char c = static_cast<char>(key.code);
      return key.modifiers == kAlt && key.function == 0 &&
             ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-' || c == '=');
    }
    default:
      return key.code == 0 && key.function == 0 && key.modifiers == 0;
  }
}

TEST(KeyDecoder, AnyBytesMakeValidKeysHoweverTheyAreSplit) {
  // Mostly the bytes that sequences are made of, so that most streams hold some.
  static constexpr std::string_view kAlphabet =
      "\x1b\x1b\x1b[[O;;0125~$^@ADPRZadu\r\x7f\x80\xc3\xe2\xa9??P\\cy\t\x18";
  std::minstd_rand random(20261222);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    auto length = 1 + random() % 40;
    for (unsigned i = 0; i < length; ++i) {
      bytes += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                 : kAlphabet[random() % kAlphabet.size()];
    }
    KeyDecoder::Options options = Xterm();
    options.term = random() % 3 == 0 ? "rxvt" : random() % 2 == 0 ? "linux" : "xterm";
    options.multiplexer = random() % 3 == 0;
    const bool replies = random() % 2 == 0;
    KeyDecoder at_once(options);
    at_once.ExpectReplies(replies);
    std::vector<Key> whole;
    at_once.Feed(bytes, whole);
    at_once.Timeout(whole);

    KeyDecoder decoder(options);
    decoder.ExpectReplies(replies);
    std::vector<Key> split;
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t n = std::min<std::size_t>(1 + random() % 5, bytes.size() - at);
      decoder.Feed(std::string_view(bytes).substr(at, n), split);
      at += n;
    }
    decoder.Timeout(split);

    EXPECT_FALSE(decoder.Pending()) << ShowBytes(bytes);
    EXPECT_EQ(DescribeKeys(split), DescribeKeys(whole)) << ShowBytes(bytes);
    EXPECT_EQ(DescribeReplies(decoder.TakeReplies()), DescribeReplies(at_once.TakeReplies()))
        << ShowBytes(bytes);
    if (!replies) {
      EXPECT_FALSE(whole.empty()) << ShowBytes(bytes);
    }
    EXPECT_LE(whole.size(), bytes.size()) << ShowBytes(bytes);
    for (const Key& key : whole) EXPECT_TRUE(IsValidKey(key)) << ShowBytes(bytes);
  }
}

}  // namespace
}  // namespace dornake
