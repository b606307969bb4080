// The keys of the control sequences (m: xterm's modifier parameter, 1 + 1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta taken as Alt):
//
//   CSI A B C D, SS3 A B C D    Up Down Right Left      CSI 1;m A ..., SS3 m A
//   CSI H F, SS3 H F            Home End                CSI 1;m H ...
//   CSI 1~ 7~ / CSI 4~ 8~       Home / End (VT220, Linux console, screen, tmux / rxvt)
//   CSI 2~ 3~ 5~ 6~             Ins Del PgUp PgDn       CSI n;m ~
//   SS3 P Q R S, CSI 11~..14~   F1 to F4                CSI 1;m P ..., SS3 m P
//   CSI 15~ 17~..21~ 23~ 24~    F5 to F12               CSI n;m ~
//   CSI 25~ 26~ 28~ 29~ 31~..34~  Shift-F3 to Shift-F10 (rxvt, the Linux console; DEC's F13
//                               to F20 elsewhere, which no PC keyboard has)
//   CSI n $, CSI n ^, CSI n @   rxvt: the key of CSI n ~ with Shift, Ctrl, Ctrl and Shift
//   CSI a b c d, SS3 c d        rxvt: Shift with the arrows, Ctrl-Right, Ctrl-Left
//   CSI Z                       Shift-Tab
//   ESC [ [ A..E                the Linux console's F1 to F5
//   CSI 4h 4l L / P 2K M        st with the keypad off: Ins, Shift-Ins, Ctrl-Ins / Del,
//                               Shift-Del, Ctrl-Del
//   CSI 2J / K J                st: Shift-Home / Shift-End, Ctrl-End (its Ctrl-Home is CSI H)
//   SS3 j..y M X                the keypad in application mode: * + , - . / 0..9 Enter =
//
// The grey keys ignore Shift as the PC's do; Ctrl gives Ctrl-Left, Ctrl-Right, Ctrl-Home,
// Ctrl-End, Ctrl-PgUp and Ctrl-PgDn; every other modified cursor key, and every sequence
// not listed, is a key without a character (KeyName::Other).

#include "console/keys/key_sequences.h"

#include <array>
#include <cstdint>

namespace dornake {
namespace {

constexpr Key kOther = Key::Named(KeyName::Other);

// Numeric parameters: at most three, each saturated; -1 where left out.
struct Parameters {
  std::array<int, 3> values{-1, -1, -1};
  std::size_t count = 0;
  bool valid = true;
};

Parameters ParseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == p.values.size()) {
        p.valid = false;
        return p;
      }
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& value = p.values[p.count - 1];
      value = value < 0 ? c - '0' : (value >= 10000 ? value : value * 10 + (c - '0'));
    } else {  // private markers and sub-parameters belong to no key we know
      p.valid = false;
      return p;
    }
  }
  return p;
}

int ValueOr(const Parameters& p, std::size_t i, int fallback) {
  return i < p.count && p.values[i] >= 0 ? p.values[i] : fallback;
}

// xterm's modifier parameter is 1 plus bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta. Meta is
// taken as Alt; higher bits (Super, Hyper) are keys the PC lacks.
std::optional<std::uint8_t> ModifierBits(int parameter) {
  if (parameter <= 1) return std::uint8_t{0};
  if (parameter > 16) return std::nullopt;
  auto bits = static_cast<unsigned>(parameter - 1);
  if (bits & 8u) bits = (bits & 7u) | kAlt;
  return static_cast<std::uint8_t>(bits);
}

// The modifiers of a key named by its final byte: no parameter, "1;m", or the older
// single "m" (SS3 2 P of older xterm and Konsole).
std::optional<std::uint8_t> LetterModifiers(const Parameters& p) {
  if (!p.valid) return std::nullopt;
  switch (p.count) {
    case 0:
      return std::uint8_t{0};
    case 1:
      return ModifierBits(ValueOr(p, 0, 1));
    case 2:
      if (ValueOr(p, 0, 1) != 1) return std::nullopt;
      return ModifierBits(ValueOr(p, 1, 1));
    default:
      return std::nullopt;
  }
}

// A key before its modifiers are applied: a cursor key, or a function key with the
// modifiers its code already carries.
struct BaseKey {
  KeyName name = KeyName::Other;
  int function = 0;
  std::uint8_t modifiers = 0;
};

constexpr BaseKey Cursor(KeyName name) {
  return {name, 0, 0};
}
constexpr BaseKey Function(int n, std::uint8_t mods = 0) {
  return {KeyName::Function, n, mods};
}

// The PC's grey keys ignore Shift; of the Ctrl forms only six have codes of their own.
Key CursorKey(KeyName plain, std::uint8_t modifiers) {
  modifiers = static_cast<std::uint8_t>(modifiers & ~kShift);
  if (modifiers == 0) return Key::Named(plain);
  if (modifiers != kCtrl) return kOther;
  switch (plain) {
    case KeyName::Left:
      return Key::Named(KeyName::CtrlLeft);
    case KeyName::Right:
      return Key::Named(KeyName::CtrlRight);
    case KeyName::Home:
      return Key::Named(KeyName::CtrlHome);
    case KeyName::End:
      return Key::Named(KeyName::CtrlEnd);
    case KeyName::PgUp:
      return Key::Named(KeyName::CtrlPgUp);
    case KeyName::PgDn:
      return Key::Named(KeyName::CtrlPgDn);
    default:
      return kOther;
  }
}

Key Apply(std::optional<BaseKey> base, std::optional<std::uint8_t> modifiers) {
  if (!base || !modifiers) return kOther;
  if (base->name == KeyName::Function) {
    return Key::Fn(base->function, static_cast<std::uint8_t>(base->modifiers | *modifiers));
  }
  return CursorKey(base->name, *modifiers);
}

// "CSI n ~": the VT220 editing keys and function keys.
std::optional<BaseKey> TildeKey(int number) {
  // 1 and 4 are the VT220's Find and Select, Home and End on the Linux console, screen
  // and tmux; 7 and 8 are rxvt's Home and End.
  static constexpr std::array<KeyName, 8> kEditing = {
      KeyName::Home, KeyName::Ins,  KeyName::Del,  KeyName::End,
      KeyName::PgUp, KeyName::PgDn, KeyName::Home, KeyName::End,
  };
  if (number >= 1 && number <= 8) return Cursor(kEditing[static_cast<std::size_t>(number - 1)]);
  if (number >= 11 && number <= 15) return Function(number - 10);
  if (number >= 17 && number <= 21) return Function(number - 11);
  // 23 and 24 are also Shift-F1 and Shift-F2 on rxvt and the Linux console, which
  // cannot tell them from F11 and F12
  if (number == 23 || number == 24) return Function(number - 12);
  // rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20, which no PC
  // keyboard has, so they are those keys under every TERM.
  static constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < kShifted.size(); ++i) {
    if (kShifted[i] == number) return Function(static_cast<int>(i) + 3, kShift);
  }
  return std::nullopt;
}

// Final bytes that name a key in both CSI and SS3 forms.
std::optional<BaseKey> LetterKey(char final) {
  switch (final) {
    case 'A':
      return Cursor(KeyName::Up);
    case 'B':
      return Cursor(KeyName::Down);
    case 'C':
      return Cursor(KeyName::Right);
    case 'D':
      return Cursor(KeyName::Left);
    case 'H':
      return Cursor(KeyName::Home);
    case 'F':
      return Cursor(KeyName::End);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Function(final - 'P' + 1);
    default:
      return std::nullopt;
  }
}

// The numeric keypad in application mode (left on by an earlier program).
std::optional<std::uint8_t> KeypadCharacter(char final) {
  if (final >= 'j' && final <= 'y') {
    static constexpr std::string_view kKeypad = "*+,-./0123456789";
    return static_cast<std::uint8_t>(kKeypad[static_cast<std::size_t>(final - 'j')]);
  }
  switch (final) {
    case 'M':
      return std::uint8_t{13};
    case 'I':
      return std::uint8_t{9};
    case 'X':
      return std::uint8_t{'='};
    case ' ':
      return std::uint8_t{' '};
    default:
      return std::nullopt;
  }
}

Key Ss3Key(const ControlSequence& s) {
  Parameters p = ParseParameters(s.parameters);
  std::optional<std::uint8_t> modifiers = LetterModifiers(p);
  if (auto base = LetterKey(s.final)) return Apply(base, modifiers);
  switch (s.final) {  // rxvt's Ctrl with the arrows
    case 'a':
    case 'b':
      return kOther;
    case 'c':
      return p.count == 0 ? Key::Named(KeyName::CtrlRight) : kOther;
    case 'd':
      return p.count == 0 ? Key::Named(KeyName::CtrlLeft) : kOther;
    default:
      break;
  }
  if (auto c = KeypadCharacter(s.final); c && p.count == 0) return Key::Char(*c);
  return kOther;
}

// st with the keypad off sends the VT100's editing functions for its editing keys.
std::optional<Key> StEditingKey(const Parameters& p, char final) {
  const int only = p.count == 1 ? ValueOr(p, 0, -1) : p.count == 0 ? 0 : -1;
  switch (final) {
    case 'h':  // insert mode on
    case 'l':  // insert mode off, for Shift-Ins
      return only == 4 ? std::optional(Key::Named(KeyName::Ins)) : std::nullopt;
    case 'P':  // delete character
      return only == 0 ? std::optional(Key::Named(KeyName::Del)) : std::nullopt;
    case 'K':  // erase in line: Shift-End, and the whole line for Shift-Del
      if (only == 0) return Key::Named(KeyName::End);
      return only == 2 ? std::optional(Key::Named(KeyName::Del)) : std::nullopt;
    case 'J':  // erase in display: Ctrl-End, and the whole display for Shift-Home
      if (only == 0) return Key::Named(KeyName::CtrlEnd);
      return only == 2 ? std::optional(Key::Named(KeyName::Home)) : std::nullopt;
    default:  // CSI L and CSI M, Ctrl-Ins and Ctrl-Del, are keys without a code
      return std::nullopt;
  }
}

Key CsiKey(const ControlSequence& s) {
  Parameters p = ParseParameters(s.parameters);
  if (!p.valid || !s.intermediates.empty()) return kOther;
  switch (s.final) {
    case '~':
      if (p.count == 0 || p.count > 2) return kOther;
      return Apply(TildeKey(ValueOr(p, 0, 0)), ModifierBits(ValueOr(p, 1, 1)));
    case '$':  // rxvt: Shift, Ctrl, Ctrl and Shift with a "CSI n ~" key
    case '^':
    case '@': {
      if (p.count != 1) return kOther;
      std::uint8_t bits = s.final == '$' ? kShift : s.final == '^' ? kCtrl : kShift | kCtrl;
      return Apply(TildeKey(ValueOr(p, 0, 0)), bits);
    }
    case 'Z': {
      std::optional<std::uint8_t> modifiers = LetterModifiers(p);
      return modifiers && (*modifiers & ~kShift) == 0 ? Key::Named(KeyName::ShiftTab) : kOther;
    }
    case 'a':  // rxvt's Shift with the arrows
    case 'b':
    case 'c':
    case 'd':
      return p.count == 0 ? CursorKey(LetterKey(static_cast<char>(s.final - 'a' + 'A'))->name, 0)
                          : kOther;
    default:
      if (std::optional<Key> key = StEditingKey(p, s.final)) return *key;
      return Apply(LetterKey(s.final), LetterModifiers(p));
  }
}

}  // namespace

TermFamily TermFamilyOf(std::string_view term) {
  if (term.starts_with("linux")) return TermFamily::Linux;
  return TermFamily::Common;
}

bool InsideMultiplexer(std::string_view term, bool tmux_set, bool sty_set) {
  return tmux_set || sty_set || term.starts_with("screen") || term.starts_with("tmux");
}

Key SequenceKey(const ControlSequence& sequence) {
  if (sequence.linux_function) {  // the Linux console's F1 to F5
    if (sequence.final >= 'A' && sequence.final <= 'E') return Key::Fn(sequence.final - 'A' + 1);
    return kOther;
  }
  return sequence.ss3 ? Ss3Key(sequence) : CsiKey(sequence);
}

std::optional<Position> CursorReport(const ControlSequence& sequence) {
  if (sequence.ss3 || sequence.linux_function || sequence.final != 'R' ||
      !sequence.intermediates.empty()) {
    return std::nullopt;
  }
  Parameters p = ParseParameters(sequence.parameters);
  if (!p.valid || p.count != 2) return std::nullopt;
  return Position{ValueOr(p, 0, 1), ValueOr(p, 1, 1)};
}

Key WithAlt(Key key) {
  if (key.name != KeyName::Function) return kOther;
  key.modifiers = static_cast<std::uint8_t>(key.modifiers | kAlt);
  return key;
}

}  // namespace dornake
