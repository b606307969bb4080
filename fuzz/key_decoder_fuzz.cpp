// The key decoder on any stream of bytes. The first byte chooses the decoder's options
// and how the stream is cut; the rest is what the terminal sent.
//
//   bit 0      UTF-8 locale
//   bits 1-2   $TERM: xterm-256color, rxvt-unicode, linux, unset
//   bit 3      a cursor position report expected
//   bits 4-7   the length of the pieces fed between two waits that run out (0: none)
//
// Every byte is consumed once the wait has run out, every key is one the program knows,
// and how the bytes are cut into reads does not change the keys they make.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "console/key_decoder.h"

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

bool IsAltKey(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '=';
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
      Check(IsAltKey(key.code), "Alt with a key that is no letter, digit, minus or equals", key);
      Check(key.function == 0, "an Alt key with a function number", key);
      break;
    default:
      Check(key.code == 0 && key.function == 0, "a named key with a character", key);
      break;
  }
}

KeyDecoder::Options OptionsOf(std::uint8_t flags) {
  static const char* const kTerms[] = {"xterm-256color", "rxvt-unicode", "linux", ""};
  KeyDecoder::Options options;
  options.utf8 = (flags & 1u) != 0;
  options.term = kTerms[(flags >> 1) & 3u];
  return options;
}

KeyDecoder MakeDecoder(std::uint8_t flags) {
  KeyDecoder decoder(OptionsOf(flags));
  decoder.ExpectCursorReport((flags & 8u) != 0);
  return decoder;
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
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  // The whole stream in one read, then the wait runs out.
  KeyDecoder whole = MakeDecoder(flags);
  std::vector<Key> at_once;
  whole.Feed(stream, at_once);
  whole.Timeout(at_once);
  Check(!whole.Pending(), "bytes left pending after the wait ran out");
  CheckKeys(at_once, stream.size());
  CheckReport(whole);

  // One byte a read, with no wait in between: the same keys.
  KeyDecoder bytewise = MakeDecoder(flags);
  std::vector<Key> one_by_one;
  for (char byte : stream) bytewise.Feed(std::string_view(&byte, 1), one_by_one);
  bytewise.Timeout(one_by_one);
  Check(!bytewise.Pending(), "bytes left pending after the wait ran out");
  Check(one_by_one == at_once, "the keys depend on how the bytes are cut into reads");

  // Pieces with a wait that runs out after each: a different cut, still valid keys.
  if (const std::size_t piece = flags >> 4; piece != 0) {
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
