// The bytes a terminal sends for keys, as this decoder reads them:
//
//   1..26, 28..31        the character of that code (13 Enter, 9 Tab, 3 the break, 8 Backspace)
//   0                    Ctrl-2 (Ctrl-Space and Ctrl-@ send it too)
//   127                  Backspace, as 8
//   ESC                  Esc, once nothing follows within the short wait
//   ESC letter/digit/-/= Alt with that key; ESC with any other key: a key without a character
//   ESC TAB              Shift-Tab on the Linux console (TERM=linux)
//   ESC [ ... final      CSI sequences; ESC O ... final  SS3 sequences (key_sequences.cpp)
//   ESC [ [ A..E         F1 to F5 on the Linux console
//   ESC ESC sequence     that key with Alt (rxvt, and xterm with metaSendsEscape)
//   UTF-8: the code page 437 byte of the character, under any locale; a byte that begins
//   no whole UTF-8 character is the ISO-8859-1 one (a terminal left sending Latin-1)
//   A character the code page lacks is a key without a character, as a C1 control is.
//
// Inside tmux or GNU screen, which join Esc and the key typed after it into one write, ESC
// followed by anything but "[", "O" or ESC is the Esc key and then that key, and "ESC [" or
// "ESC O" with nothing after it that can go on a sequence is Esc and then "[" or "O". Alt
// with a key cannot be told from Esc there. GNU screen passes on the outer terminal's
// sequences unchanged, so every CSI and SS3 sequence is still read as everywhere else.
//
// While replies are expected (terminal_reply.h) these are answers, never keys:
//
//   ESC P Ps $ r ... ESC \   a DCS string (DECRQSS's answer, Ps a digit), its text kept up
//                        to a bound; CAN, SUB, another ESC or the end of the (host's longer)
//                        wait cut it off and it is dropped. "ESC P" followed by anything
//                        else is Alt-P.
//   CSI ? Pd ; Ps $ y    DECRPM, the state of a DEC private mode
//   CSI ? ... c          device attributes (CSI > ... c too)
//
// and while a cursor position report is expected, "CSI row ; column R" is one.
//
// A sequence is framed as ECMA-48 frames it (parameters 0x30-0x3F, intermediates 0x20-0x2F,
// a final 0x40-0x7E), with rxvt's "CSI n $" ending at its '$'. A byte that cannot go on
// a sequence ends it as one key without a character and is then read for itself.

#include "console/keys/key_decoder.h"

#include <utility>

#include "console/keys/key_sequences.h"
#include "console/model/cp437.h"
#include "console/model/terminal_sequences.h"

namespace dornake {
namespace {

constexpr std::size_t kMaxPending = 32;
constexpr std::size_t kMaxReplyPending = 256;  // device attributes can be long
constexpr unsigned char kEsc = 0x1B;
constexpr Key kOther = Key::Named(KeyName::Other);
constexpr Key kEscKey = Key::Char(kEsc);

unsigned char At(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

bool IsParameter(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

// What the bytes at the front of the pending ones make.
struct Scan {
  bool complete = false;  // false: a sequence that more bytes may finish
  std::size_t length = 0;
  Key key = kOther;
  std::optional<Position> report;      // instead of a key
  std::optional<TerminalReply> reply;  // instead of a key
  bool status_string = false;          // "ESC P": a DCS reply begins, instead of a key
  bool sequence = false;               // a whole CSI or SS3 sequence
};

Scan Incomplete() {
  return Scan{};
}
Scan Made(std::size_t length, Key key, bool sequence = false) {
  Scan scan;
  scan.complete = true;
  scan.length = length;
  scan.key = key;
  scan.sequence = sequence;
  return scan;
}

// One character of text: a UTF-8 sequence, or one byte outside a UTF-8 locale.
struct Character {
  bool complete = false;
  std::size_t length = 0;
  std::optional<char32_t> code_point;  // none: malformed
};

// What the scanner is to expect besides keys.
struct Expecting {
  bool cursor_report = false;
  bool replies = false;
};

class Scanner {
 public:
  Scanner(const KeyDecoder::Options& options, TermFamily family, Expecting expecting, bool final)
      : multiplexer_(options.multiplexer),
        family_(family),
        expecting_(expecting),
        final_(final) {}

  Scan Next(std::string_view b, bool allow_report = true) const {
    unsigned char c = At(b, 0);
    if (c == kEsc) return Escape(b, allow_report);
    if (c < 0x80) return Made(1, SingleByte(c));
    Character ch = NextCharacter(b, final_);
    if (!ch.complete) return Incomplete();
    return Made(ch.length, TextKey(ch));
  }

 private:
  static Key SingleByte(unsigned char c) {
    if (c == 0) return Key::Named(KeyName::Ctrl2);
    if (c == 0x7F) return Key::Char(8);
    return Key::Char(c);
  }

  // The glyphs of the control codes do not type those codes: they would act as
  // editing keys, or as the break. A character the code page lacks gives no character.
  static Key TextKey(const Character& ch) {
    if (!ch.code_point) return kOther;
    std::optional<std::uint8_t> byte = Cp437FromUnicode(*ch.code_point);
    if (byte && *byte >= 0x20 && *byte != 0x7F) return Key::Char(*byte);
    return kOther;
  }

  // The terminal may send UTF-8 whatever the locale says (an ssh session without LANG),
  // or ISO-8859-1 under a UTF-8 locale (an old PuTTY setting, a serial line): a whole
  // UTF-8 character is taken as such, any other byte as ISO-8859-1, and what follows it
  // is read again.
  static Character NextCharacter(std::string_view b, bool final) {
    const Character utf8 = Utf8Character(b, final);
    if (!utf8.complete || utf8.code_point) return utf8;
    return Character{true, 1, char32_t{At(b, 0)}};
  }

  static Character Utf8Character(std::string_view b, bool final) {
    unsigned char lead = At(b, 0);
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      value = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      value = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      return Character{true, 1, std::nullopt};
    }
    for (std::size_t i = 1; i <= need; ++i) {
      if (i >= b.size()) return final ? Character{true, i, std::nullopt} : Character{};
      unsigned char c = At(b, i);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
        return Character{true, i, std::nullopt};  // the byte that broke it is read again
      }
      value = (value << 6) | (c & 0x3Fu);
    }
    return Character{true, need + 1, value};
  }

  Scan Escape(std::string_view b, bool allow_report) const {
    if (b.size() == 1) return final_ ? Made(1, kEscKey) : Incomplete();
    unsigned char c = At(b, 1);
    if (c == 'P' && expecting_.replies && allow_report) {
      const StatusStart start = BeginsStatusString(b.substr(2));
      if (start == StatusStart::Maybe && !final_) return Incomplete();
      if (start == StatusStart::Yes) {
        Scan scan = Made(2, kOther);
        scan.status_string = true;
        return scan;
      }
    }
    if (c == '[') return Csi(b, allow_report);
    if (c == 'O') return Ss3(b);
    if (c == kEsc) return EscapeEscape(b);
    if (multiplexer_) return Made(1, kEscKey);  // the key after it is read for itself
    if (c == '\t' && family_ == TermFamily::Linux) return Made(2, Key::Named(KeyName::ShiftTab));
    if (c < 0x20 || c == 0x7F) return Made(2, kOther);  // Alt-Enter, Alt-Backspace ...
    if (IsAltKey(c)) return Made(2, Key::AltOf(static_cast<char>(c)));
    if (c < 0x80) return Made(2, kOther);
    Character ch = NextCharacter(b.substr(1), final_);
    if (!ch.complete) return Incomplete();
    return Made(1 + ch.length, kOther);
  }

  // ESC before a whole sequence is Alt held with that key; otherwise the first ESC is
  // the Esc key by itself.
  Scan EscapeEscape(std::string_view b) const {
    if (b.size() == 2) return final_ ? Made(1, kEscKey) : Incomplete();
    unsigned char c = At(b, 2);
    if (c != '[' && c != 'O') return Made(1, kEscKey);
    Scan inner = Next(b.substr(1), false);
    if (!inner.complete) return inner;
    if (!inner.sequence) return Made(1, kEscKey);
    return Made(inner.length + 1, WithAlt(inner.key), true);
  }

  // "ESC [" or "ESC O" that goes no further: Alt with that key, or in a multiplexer Esc
  // and then the character.
  Scan Introducer(Key alone) const { return multiplexer_ ? Made(1, kEscKey) : Made(2, alone); }

  Scan Csi(std::string_view b, bool allow_report) const {
    if (b.size() == 2) return final_ ? Introducer(kOther) : Incomplete();
    if (At(b, 2) == '[') return LinuxFunction(b);
    std::size_t i = 2;
    while (i < b.size() && IsParameter(At(b, i))) ++i;
    std::size_t parameters_end = i;
    bool digits_only = b.substr(2, i - 2).find_first_not_of("0123456789") == std::string_view::npos;
    bool malformed = false;
    while (i < b.size()) {
      unsigned char c = At(b, i);
      if (c == '$' && i == parameters_end && i > 2 && digits_only) break;  // rxvt's final '$'
      if (IsIntermediate(c)) {
        ++i;
      } else if (IsParameter(c)) {  // a parameter after an intermediate
        malformed = true;
        ++i;
      } else {
        break;
      }
    }
    if (i == b.size()) return final_ ? Made(i, kOther) : Incomplete();
    unsigned char last = At(b, i);
    if (!IsFinal(last) && last != '$') {  // broken off
      return i == 2 ? Introducer(kOther) : Made(i, kOther);
    }
    if (malformed) return Made(i + 1, kOther, true);
    ControlSequence sequence{false, b.substr(2, parameters_end - 2),
                             b.substr(parameters_end, i - parameters_end), static_cast<char>(last)};
    if (allow_report && expecting_.replies) {
      if (std::optional<TerminalReply> reply = ReplyOf(sequence)) {
        Scan scan = Made(i + 1, kOther, true);
        scan.reply = std::move(reply);
        return scan;
      }
    }
    if (allow_report && expecting_.cursor_report) {
      if (std::optional<Position> report = CursorReport(sequence)) {
        Scan scan = Made(i + 1, kOther, true);
        scan.report = report;
        return scan;
      }
    }
    return Made(i + 1, SequenceKey(sequence), true);
  }

  Scan LinuxFunction(std::string_view b) const {
    if (b.size() == 3) return final_ ? Made(3, kOther) : Incomplete();
    unsigned char c = At(b, 3);
    if (!IsFinal(c)) return Made(3, kOther);
    ControlSequence sequence;
    sequence.final = static_cast<char>(c);
    sequence.linux_function = true;
    return Made(4, SequenceKey(sequence), true);
  }

  Scan Ss3(std::string_view b) const {
    if (b.size() == 2) return final_ ? Introducer(Key::AltOf('O')) : Incomplete();
    std::size_t i = 2;
    while (i < b.size() && IsParameter(At(b, i))) ++i;
    if (i == b.size()) return final_ ? Made(i, kOther) : Incomplete();
    unsigned char c = At(b, i);
    if (!IsFinal(c) && !IsIntermediate(c)) {
      return i == 2 ? Introducer(Key::AltOf('O')) : Made(i, kOther);
    }
    ControlSequence sequence{true, b.substr(2, i - 2), {}, static_cast<char>(c)};
    return Made(i + 1, SequenceKey(sequence), true);
  }

  bool multiplexer_;
  TermFamily family_;
  Expecting expecting_;
  bool final_;
};

}  // namespace

KeyDecoder::KeyDecoder() : KeyDecoder(Options{}) {}

KeyDecoder::KeyDecoder(Options options)
    : options_(std::move(options)), family_(TermFamilyOf(options_.term)) {}

void KeyDecoder::Feed(std::string_view bytes, std::vector<Key>& keys) {
  for (char byte : bytes) {
    auto c = static_cast<unsigned char>(byte);
    if (discarding_) {
      // An overlong sequence: its remaining bytes go with it, kept nowhere.
      if (IsParameter(c) || IsIntermediate(c)) continue;
      discarding_ = false;
      if (!discarding_reply_) keys.push_back(kOther);
      if (IsFinal(c)) continue;
    }
    pending_.push_back(byte);
    Drain(false, keys);
    if (pending_.size() >= PendingLimit()) {
      discarding_reply_ = expect_replies_ && MayBeginReply(pending_);
      pending_.clear();
      discarding_ = true;
    }
  }
}

void KeyDecoder::Timeout(std::vector<Key>& keys) {
  if (discarding_) {
    discarding_ = false;
    if (!discarding_reply_) keys.push_back(kOther);
  }
  Drain(true, keys);
}

bool KeyDecoder::Pending() const {
  return discarding_ || !pending_.empty() || status_.has_value();
}

std::size_t KeyDecoder::PendingLimit() const {
  return expect_replies_ && MayBeginReply(pending_) ? kMaxReplyPending : kMaxPending;
}

void KeyDecoder::ExpectCursorReport(bool expect) {
  expect_report_ = expect;
}

std::optional<Position> KeyDecoder::TakeCursorReport() {
  return std::exchange(report_, {});
}

void KeyDecoder::ExpectReplies(bool expect) {
  expect_replies_ = expect;
}

std::vector<TerminalReply> KeyDecoder::TakeReplies() {
  return std::exchange(replies_, {});
}

bool KeyDecoder::PendingReply() const {
  // A lone ESC is the Esc key after the usual wait even while replies are expected: an
  // answer split right after its first byte is far rarer than Esc typed before a key.
  return status_.has_value() || (discarding_ && discarding_reply_) ||
         (expect_replies_ && pending_ != std::string_view(&sequences::kEscape, 1) &&
          MayBeginReply(pending_));
}

void KeyDecoder::Drain(bool final, std::vector<Key>& keys) {
  Scanner scanner(options_, family_, Expecting{expect_report_, expect_replies_}, final);
  std::size_t start = 0;
  while (start < pending_.size() || (final && status_)) {
    std::string_view rest = std::string_view(pending_).substr(start);
    if (status_) {
      std::size_t used = 0;
      const StatusString::Step step = status_->Take(rest, final, used);
      start += used;
      if (step == StatusString::Step::More) break;
      if (step == StatusString::Step::Ended) {
        TerminalReply reply;
        reply.kind = TerminalReply::Kind::StatusString;
        reply.text = status_->Text();
        replies_.push_back(std::move(reply));
      }
      status_.reset();  // a broken one is dropped: a reply cut off is still no key
      continue;
    }
    Scan scan = scanner.Next(rest);
    if (!scan.complete) break;
    if (scan.status_string) {
      status_.emplace();
    } else if (scan.reply) {
      replies_.push_back(std::move(*scan.reply));
    } else if (scan.report) {
      report_ = scan.report;
    } else {
      keys.push_back(scan.key);
    }
    start += scan.length;
  }
  pending_.erase(0, start);
}

}  // namespace dornake
