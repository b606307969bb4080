// The key decoder on any stream of bytes. The first two bytes choose the decoder's options
// and how the stream is cut; the rest is what the terminal sent.
//
//   first byte   bit 0      UTF-8 locale
//                bits 1-2   $TERM: xterm-256color, rxvt-unicode, linux, unset
//                bit 3      a cursor position report expected
//                bits 4-7   the length of the pieces fed between two waits that run out
//                           (0: none)
//   second byte  bit 0      inside a multiplexer
//                bit 1      terminal replies expected
//                bits 2-3   a reply put into the stream after a wait (0: none)
//                bits 4-7   where, in sixteenths of the stream
//
// Every byte is consumed once the wait has run out, every key is one the program knows,
// how the bytes are cut into reads does not change the keys or replies they make, and a
// reply put between two waits is taken as that reply and changes no key.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/model/key.h"

namespace {

using dornake::Key;
using dornake::KeyDecoder;
using dornake::KeyName;

[[noreturn]] void Fail(const char* what, const Key& key) {
  std::fprintf(stderr, "%s: name %d code %d function %d modifiers %d\n", what,
               static_cast<int>(key.name), key.code, key.function, key.modifiers);
  std::abort();
}

void Check(bool holds, const char* what, const Key& key = Key{}) {
  if (!holds) Fail(what, key);
}

void CheckKey(const Key& key) {
  Check(key.name <= KeyName::Other, "a key without a known name", key);
  Check((key.modifiers & ~(dornake::kShift | dornake::kAlt | dornake::kCtrl)) == 0,
        "a modifier the PC lacks", key);
  switch (key.name) {
    case KeyName::Character:
      Check(key.code >= 1, "a character of code 0", key);
      Check(key.function == 0, "a character with a function number", key);
      break;
    case KeyName::Function:
      Check(key.function >= 1 && key.function <= 12, "a function key outside F1 to F12", key);
      Check(key.code == 0, "a function key with a character", key);
      break;
    case KeyName::Alt:
      Check(dornake::IsAltKey(key.code), "Alt with a key that is no letter, digit, minus or equals",
            key);
      Check(key.function == 0, "an Alt key with a function number", key);
      break;
    default:
      Check(key.code == 0 && key.function == 0, "a named key with a character", key);
      break;
  }
}

struct Flags {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
};

KeyDecoder::Options OptionsOf(Flags flags) {
  static const char* const kTerms[] = {"xterm-256color", "rxvt-unicode", "linux", ""};
  KeyDecoder::Options options;
  options.term = kTerms[(flags.first >> 1) & 3u];
  options.multiplexer = (flags.second & 1u) != 0;
  return options;
}

KeyDecoder MakeDecoder(Flags flags) {
  KeyDecoder decoder(OptionsOf(flags));
  decoder.ExpectCursorReport((flags.first & 8u) != 0);
  decoder.ExpectReplies((flags.second & 2u) != 0);
  return decoder;
}

// The keys and replies of `stream` fed whole, then the wait running out.
struct Decoded {
  std::vector<Key> keys;
  std::vector<dornake::TerminalReply> replies;
};

Decoded DecodeAll(Flags flags, std::string_view stream) {
  KeyDecoder decoder = MakeDecoder(flags);
  Decoded decoded;
  decoder.Feed(stream, decoded.keys);
  decoder.Timeout(decoded.keys);
  Check(!decoder.Pending(), "bytes left pending after the wait ran out");
  Check(!decoder.PendingReply(), "a reply left pending after the wait ran out");
  decoded.replies = decoder.TakeReplies();
  return decoded;
}

bool SameReplies(const std::vector<dornake::TerminalReply>& a,
                 const std::vector<dornake::TerminalReply>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].mode != b[i].mode ||
        a[i].value != b[i].value) {
      return false;
    }
  }
  return true;
}

// A reply put into the stream after the wait has run out at `at`: the keys are those of
// the two parts, and the replies theirs with the one put in between.
void CheckReplyBetweenWaits(Flags flags, std::string_view stream) {
  static constexpr std::string_view kReplies[] = {"\x1bP1$r2 q\x1b\\", "\x1b[?12;1$y",
                                                  "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"};
  const unsigned which = (flags.second >> 2) & 3u;
  if ((flags.second & 2u) == 0 || which == 0) return;
  const std::string_view reply = kReplies[which - 1];
  const std::size_t at = stream.size() * ((flags.second >> 4) & 15u) / 16;

  Decoded before = DecodeAll(flags, stream.substr(0, at));
  Decoded alone = DecodeAll(flags, reply);
  Decoded after = DecodeAll(flags, stream.substr(at));
  Check(alone.keys.empty() && alone.replies.size() == 1, "a reply alone is not one reply");

  KeyDecoder decoder = MakeDecoder(flags);
  Decoded joined;
  decoder.Feed(stream.substr(0, at), joined.keys);
  decoder.Timeout(joined.keys);
  decoder.Feed(reply, joined.keys);
  decoder.Feed(stream.substr(at), joined.keys);
  decoder.Timeout(joined.keys);
  joined.replies = decoder.TakeReplies();

  std::vector<Key> keys = before.keys;
  keys.insert(keys.end(), after.keys.begin(), after.keys.end());
  std::vector<dornake::TerminalReply> replies = before.replies;
  replies.push_back(alone.replies.front());
  replies.insert(replies.end(), after.replies.begin(), after.replies.end());
  Check(joined.keys == keys, "a reply between two waits changed the keys");
  Check(SameReplies(joined.replies, replies), "a reply between two waits was not taken");
}

void CheckKeys(const std::vector<Key>& keys, std::size_t bytes) {
  for (const Key& key : keys) CheckKey(key);
  // Every key takes at least one byte.
  Check(keys.size() <= bytes, "more keys than bytes");
}

// A report is given once.
void CheckReport(KeyDecoder& decoder) {
  if (decoder.TakeCursorReport()) {
    Check(!decoder.TakeCursorReport(), "a cursor report given twice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Flags flags{data[0], data[1]};
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

  // The whole stream in one read, then the wait runs out.
  KeyDecoder whole = MakeDecoder(flags);
  std::vector<Key> at_once;
  whole.Feed(stream, at_once);
  whole.Timeout(at_once);
  Check(!whole.Pending(), "bytes left pending after the wait ran out");
  Check(!whole.PendingReply(), "a reply left pending after the wait ran out");
  CheckKeys(at_once, stream.size());
  CheckReport(whole);
  const std::vector<dornake::TerminalReply> replies = whole.TakeReplies();
  Check(whole.TakeReplies().empty(), "replies given twice");
  if ((flags.second & 2u) == 0) Check(replies.empty(), "a reply while none was expected");

  // One byte a read, with no wait in between: the same keys and replies.
  KeyDecoder bytewise = MakeDecoder(flags);
  std::vector<Key> one_by_one;
  for (char byte : stream) bytewise.Feed(std::string_view(&byte, 1), one_by_one);
  bytewise.Timeout(one_by_one);
  Check(!bytewise.Pending(), "bytes left pending after the wait ran out");
  Check(one_by_one == at_once, "the keys depend on how the bytes are cut into reads");
  Check(SameReplies(bytewise.TakeReplies(), replies),
        "the replies depend on how the bytes are cut into reads");

  CheckReplyBetweenWaits(flags, stream);

  // Pieces with a wait that runs out after each: a different cut, still valid keys.
  if (const std::size_t piece = flags.first >> 4; piece != 0) {
    KeyDecoder paced = MakeDecoder(flags);
    std::vector<Key> keys;
    for (std::size_t start = 0; start < stream.size(); start += piece) {
      paced.Feed(stream.substr(start, piece), keys);
      paced.Timeout(keys);
      Check(!paced.Pending(), "bytes left pending after the wait ran out");
      CheckReport(paced);
    }
    CheckKeys(keys, stream.size());
  }
  return 0;
}
