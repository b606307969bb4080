#pragma once

#include <cstdint>

namespace dornake {

// The keys of the PC keyboard as the program sees them: either a key that gives a
// character (codes 1 to 255; redirected input can also bring code 0) or a named key
// that gives none.
enum class KeyName : std::uint8_t {
  Character,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  CtrlLeft,
  CtrlRight,
  CtrlHome,
  CtrlEnd,
  CtrlPgUp,
  CtrlPgDn,
  ShiftTab,
  Function,  // F1 to F12 in `function`, with `modifiers`
  Alt,       // Alt with a letter, a digit, minus or equals: that character in `code`
  Ctrl2,
  CtrlPrtSc,
  CtrlBreak,
  Other,      // any other key that gives no character, a character code page 437 lacks too
};

enum Modifier : std::uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

struct Key {
  KeyName name = KeyName::Other;
  std::uint8_t code = 0;
  std::uint8_t function = 0;
  std::uint8_t modifiers = 0;

  static constexpr Key Char(std::uint8_t c) { return Key{KeyName::Character, c, 0, 0}; }
  static constexpr Key Named(KeyName n) { return Key{n, 0, 0, 0}; }
  static constexpr Key Fn(int number, std::uint8_t mods = 0) {
    return Key{KeyName::Function, 0, static_cast<std::uint8_t>(number), mods};
  }
  static constexpr Key AltOf(char c) {
    return Key{KeyName::Alt, static_cast<std::uint8_t>(c), 0, kAlt};
  }

  bool IsCharacter() const { return name == KeyName::Character; }
  bool operator==(const Key&) const = default;
};

// Whether Alt with character `c` is a key of the PC keyboard: a letter, a digit, minus
// or equals.
constexpr bool IsAltKey(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '=';
}

}  // namespace dornake
