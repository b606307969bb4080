#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/testing/decoded_keys.h"

namespace dornake {
namespace {

constexpr Key N(KeyName name) {
  return Key::Named(name);
}
constexpr Key kOther = N(KeyName::Other);

struct Decoded {
  std::string keys;
  std::string replies;
};

// The bytes fed in pieces cut at `cuts`, then the wait runs out.
Decoded Decode(std::string_view bytes, const std::vector<std::size_t>& cuts,
               bool expect_replies = true, KeyDecoder::Options options = {}) {
  KeyDecoder decoder(std::move(options));
  decoder.ExpectReplies(expect_replies);
  std::vector<Key> keys;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    decoder.Feed(bytes.substr(at, cut - at), keys);
    at = cut;
  }
  decoder.Feed(bytes.substr(at), keys);
  decoder.Timeout(keys);
  EXPECT_FALSE(decoder.Pending()) << ShowBytes(bytes);
  EXPECT_FALSE(decoder.PendingReply()) << ShowBytes(bytes);
  return Decoded{DescribeKeys(keys), DescribeReplies(decoder.TakeReplies())};
}

struct ReplyCase {
  std::string bytes;
  std::vector<Key> keys;
  std::string replies;
};

// Each case whole, a byte at a time, and cut in two at every byte.
void ExpectReplyCases(const std::vector<ReplyCase>& cases) {
  for (const ReplyCase& c : cases) {
    const std::string keys = DescribeKeys(c.keys);
    Decoded whole = Decode(c.bytes, {});
    EXPECT_EQ(whole.keys, keys) << "bytes " << ShowBytes(c.bytes);
    EXPECT_EQ(whole.replies, c.replies) << "bytes " << ShowBytes(c.bytes);
    std::vector<std::size_t> every;
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      Decoded halves = Decode(c.bytes, {cut});
      EXPECT_EQ(halves.keys, keys) << "bytes " << ShowBytes(c.bytes) << " cut after " << cut;
      EXPECT_EQ(halves.replies, c.replies)
          << "bytes " << ShowBytes(c.bytes) << " cut after " << cut;
      every.push_back(cut);
    }
    Decoded bytewise = Decode(c.bytes, every);
    EXPECT_EQ(bytewise.keys, keys) << "bytes fed one by one " << ShowBytes(c.bytes);
    EXPECT_EQ(bytewise.replies, c.replies) << "bytes fed one by one " << ShowBytes(c.bytes);
  }
}

TEST(KeyDecoderReplies, AnswersAreRepliesAndTheKeysAroundThemStayKeys) {
  const std::string xterm_attributes = "?64;1;2;6;9;15;16;17;18;21;22;28";  // longer than a key
  ExpectReplyCases({
      {"\x1bP1$r2 q\x1b\\", {}, "Status(1 $ r 2 \\x20 q)"},  // DECRQSS: a steady block
      {"\x1bP0$r\x1b\\", {}, "Status(0 $ r)"},               // a request it does not know
      // Alt-P before other keys is no answer, nor what an answer's start cut off would be.
      {"\x1bPx", {Key::AltOf('P'), Key::Char('x')}, ""},
      {"\x1bP1x", {Key::AltOf('P'), Key::Char('1'), Key::Char('x')}, ""},
      {"\x1bP1$x", {Key::AltOf('P'), Key::Char('1'), Key::Char('$'), Key::Char('x')}, ""},
      {"\x1bP\x1b[A", {Key::AltOf('P'), N(KeyName::Up)}, ""},
      {"\x1bP", {Key::AltOf('P')}, ""},
      {"a\x1bP1$r4 q\x1b\\b", {Key::Char('a'), Key::Char('b')}, "Status(1 $ r 4 \\x20 q)"},
      {"\x1b[?12;1$y", {}, "Mode(12,1)"},  // DECRPM: blinking on
      {"\x1b[?7;2$yx", {Key::Char('x')}, "Mode(7,2)"},
      {"\x1b[?2026;0$y", {}, "Mode(2026,0)"},
      {"\x1b[" + xterm_attributes + "c", {}, "Attributes(" + xterm_attributes + ")"},
      {"\x1b[?6c", {}, "Attributes(?6)"},  // the Linux console
      {"\x1b[>41;380;0c", {}, "Attributes(>41;380;0)"},
      {"\x1b[A\x1bP1$r6 q\x1b\\\x1b[?25;1$y\x1b[?62;22c\x1b[B",
       {N(KeyName::Up), N(KeyName::Down)},
       "Status(1 $ r 6 \\x20 q) Mode(25,1) Attributes(?62;22)"},
      {"\x1b\x1bP1$r\x1b\\", {Key::Char(27)}, "Status(1 $ r)"},  // Esc typed just before
      // Broken off by an ESC that begins something else, by CAN or by SUB: dropped, and
      // what follows is read for itself.
      {"\x1bP1$r2\x1b[A", {N(KeyName::Up)}, ""},
      {"\x1bP1$r2\x18x", {Key::Char('x')}, ""},
      {"\x1bP1$r2\x1ax", {Key::Char('x')}, ""},
      {"\x1bP1$r2 q", {}, ""},  // the wait ran out in the middle
      {"\x1bP1$r2 q\x1b", {}, ""},
      // Not replies: a mode of three numbers, an ANSI mode, cursor keys.
      {"\x1b[?5;3;1$y", {kOther}, ""},
      {"\x1b[4;2$y", {kOther}, ""},
      {"\x1b[1;5R", {Key::Fn(3, kCtrl)}, ""},
  });
}

// Every answer the first frame asks for, before, between and after keys (a text key and a
// sequence key), cut anywhere; and when the keys came and the Esc wait ran out before it.
TEST(KeyDecoderReplies, EachAnswerAmongKeysCutAnywhereIsNoKey) {
  struct Answer {
    std::string bytes;
    std::string reply;
  };
  const Answer answers[] = {
      {"\x1bP1$r2 q\x1b\\", "Status(1 $ r 2 \\x20 q)"},
      {"\x1b[?12;1$y", "Mode(12,1)"},
      {"\x1b[?25;2$y", "Mode(25,2)"},
      {"\x1b[?62;22c", "Attributes(?62;22)"},
  };
  const std::vector<Key> keys{Key::Char('x'), N(KeyName::Up)};
  for (const Answer& answer : answers) {
    ExpectReplyCases({
        {answer.bytes + "x\x1b[A", keys, answer.reply},
        {"x" + answer.bytes + "\x1b[A", keys, answer.reply},
        {"x\x1b[A" + answer.bytes, keys, answer.reply},
    });
    for (std::size_t cut = 0; cut < answer.bytes.size(); ++cut) {
      SCOPED_TRACE(::testing::Message() << ShowBytes(answer.bytes) << " cut after " << cut);
      KeyDecoder decoder;
      decoder.ExpectReplies(true);
      std::vector<Key> got;
      decoder.Feed("x\x1b[A", got);
      decoder.Timeout(got);
      decoder.Feed(std::string_view(answer.bytes).substr(0, cut), got);
      decoder.Feed(std::string_view(answer.bytes).substr(cut), got);
      decoder.Feed("x", got);
      EXPECT_EQ(DescribeKeys(got), "Char(120) Up Char(120)");
      EXPECT_EQ(DescribeReplies(decoder.TakeReplies()), answer.reply);
    }
  }
}

TEST(KeyDecoderReplies, ALongStatusStringKeepsItsStartAndDropsTheRest) {
  const std::string text = "1$r" + std::string(1000, 'x');
  Decoded decoded = Decode("\x1bP" + text + "\x1b\\\x1b[A", {});
  EXPECT_EQ(decoded.keys, "Up");
  EXPECT_EQ(decoded.replies, DescribeReplies({TerminalReply{TerminalReply::Kind::StatusString,
                                                            text.substr(0, 256), 0, 0}}));
  const std::string digits = "\x1b[?" + std::string(1000, '1') + "c";
  decoded = Decode(digits + "z", {});
  EXPECT_EQ(decoded.keys, "Char(122)");  // an overlong answer is no key either
  EXPECT_EQ(decoded.replies, "");
}

TEST(KeyDecoderReplies, WithoutExpectingThemTheBytesAreKeysAsBefore) {
  struct Case {
    std::string_view bytes;
    std::string keys;
  };
  const Case cases[] = {
      {"\x1bP", "Alt-P"},
      {"\x1bPx", "Alt-P Char(120)"},
      {"\x1bP1$r\x1b\\", "Alt-P Char(49) Char(36) Char(114) Other"},
      {"\x1b[?12;1$y", "Other"},
      {"\x1b[?64;1c", "Other"},
  };
  for (const Case& c : cases) {
    Decoded decoded = Decode(c.bytes, {}, false);
    EXPECT_EQ(decoded.keys, c.keys) << ShowBytes(c.bytes);
    EXPECT_EQ(decoded.replies, "") << ShowBytes(c.bytes);
  }
}

// A lone ESC gets the usual Esc wait: Esc typed just before a key is the likelier case.
TEST(KeyDecoderReplies, PendingReplyWhileTheBytesCanStillBeOne) {
  struct Case {
    std::string_view bytes;
    bool expecting;
    bool pending_reply;
  };
  const Case cases[] = {
      {"\x1bP", true, true},     {"\x1bP1$", true, true},         {"\x1bP", false, false},
      {"\x1bP1$r", true, true},  {"\x1bP1$r2 q\x1b", true, true}, {"\x1b[?12;", true, true},
      {"\x1b[>1", true, true},   {"\x1b[", true, true},           {"\x1b", true, false},
      {"\x1b[1;", true, false},  {"\x1bO", true, false},          {"\x1bP1$r\x1b\\", true, false},
      {"\x1b[?1c", true, false}, {"\x1b", false, false},          {"\x1b[?12;", false, false},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.ExpectReplies(c.expecting);
    std::vector<Key> keys;
    decoder.Feed(c.bytes, keys);
    EXPECT_EQ(decoder.PendingReply(), c.pending_reply)
        << ShowBytes(c.bytes) << (c.expecting ? " expecting replies" : " not expecting them");
    decoder.Timeout(keys);
    EXPECT_FALSE(decoder.PendingReply()) << ShowBytes(c.bytes);
  }
}

TEST(KeyDecoderReplies, TakenOnceInOrderAlongsideTheCursorReport) {
  KeyDecoder decoder;
  decoder.ExpectReplies(true);
  decoder.ExpectCursorReport(true);
  std::vector<Key> keys;
  decoder.Feed("\x1b[?12;2$y\x1b[3;7R\x1bP1$r1 q\x1b\\k", keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(107)");
  EXPECT_EQ(decoder.TakeCursorReport(), (Position{3, 7}));
  EXPECT_EQ(DescribeReplies(decoder.TakeReplies()), "Mode(12,2) Status(1 $ r 1 \\x20 q)");
  EXPECT_TRUE(decoder.TakeReplies().empty());

  decoder.ExpectReplies(false);
  decoder.Feed("\x1b[?12;2$y", keys);
  EXPECT_EQ(DescribeKeys(keys), "Char(107) Other");
  EXPECT_TRUE(decoder.TakeReplies().empty());
}

TEST(KeyDecoderReplies, InsideAMultiplexerTooAndEscStillSplitsFromKeys) {
  KeyDecoder::Options options;
  options.term = "tmux-256color";
  options.multiplexer = true;
  Decoded decoded = Decode("\x1bnew\x1bP1$r2 q\x1b\\\x1b[?1;2c", {}, true, options);
  EXPECT_EQ(decoded.keys, "Char(27) Char(110) Char(101) Char(119)");
  EXPECT_EQ(decoded.replies, "Status(1 $ r 2 \\x20 q) Attributes(?1;2)");
}

}  // namespace
}  // namespace dornake
