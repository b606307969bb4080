#include "setup/testing/key_script.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace dornake::testing {

namespace {

constexpr std::array<std::pair<std::string_view, KeyName>, 22> kNames = {{
    {"Up", KeyName::Up},
    {"Down", KeyName::Down},
    {"Left", KeyName::Left},
    {"Right", KeyName::Right},
    {"Home", KeyName::Home},
    {"End", KeyName::End},
    {"PgUp", KeyName::PgUp},
    {"PgDn", KeyName::PgDn},
    {"Ins", KeyName::Ins},
    {"Del", KeyName::Del},
    {"CtrlLeft", KeyName::CtrlLeft},
    {"CtrlRight", KeyName::CtrlRight},
    {"CtrlHome", KeyName::CtrlHome},
    {"CtrlEnd", KeyName::CtrlEnd},
    {"CtrlPgUp", KeyName::CtrlPgUp},
    {"CtrlPgDn", KeyName::CtrlPgDn},
    {"ShiftTab", KeyName::ShiftTab},
    {"Ctrl2", KeyName::Ctrl2},
    {"CtrlPrtSc", KeyName::CtrlPrtSc},
    {"CtrlBreak", KeyName::CtrlBreak},
    {"Other", KeyName::Other},
}};

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> kFunctionPrefixes = {{
    {"F", 0},
    {"ShiftF", kShift},
    {"CtrlF", kCtrl},
    {"AltF", kAlt},
}};

Key NamedKey(std::string_view name) {
  for (const auto& [text, key_name] : kNames) {
    if (name == text) return Key::Named(key_name);
  }
  // Only a name of four characters is taken here, so {AltF} is Alt with F, while {AltF1} has five
  // and goes on to the function keys.
  if (name.size() == 4 && name.starts_with("Alt")) return Key::AltOf(name[3]);
  for (const auto& [prefix, modifiers] : kFunctionPrefixes) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // All of the rest must be a number from 1 to 12: {F1x} stops before the x, {F} has no digits
    // and {F13} is out of range, so none of them is a key.
    if (error == std::errc{} && end == digits.data() + digits.size() && number >= 1 &&
        number <= 12) {
      return Key::Fn(number, modifiers);
    }
  }
  ADD_FAILURE() << "no key is named {" << name << "}";
  return Key::Named(KeyName::Other);
}

}  // namespace

std::vector<Key> KeyScript(std::string_view script) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    // Tested before the single brace, or "{{" would be read as the start of a name.
    if (script[i] == '{' && i + 1 < script.size() && script[i + 1] == '{') {
      keys.push_back(Key::Char('{'));
      ++i;
      continue;
    }
    if (script[i] == '{') {
      const std::size_t close = script.find('}', i);
      if (close == std::string_view::npos) {
        ADD_FAILURE() << "unclosed key name in " << script;
        break;
      }
      keys.push_back(NamedKey(script.substr(i + 1, close - i - 1)));
      // The loop's own ++i then steps past the closing brace.
      i = close;
      continue;
    }
    keys.push_back(Key::Char(static_cast<std::uint8_t>(script[i])));
  }
  return keys;
}

}  // namespace dornake::testing
