/*
 * Turns keys, terminal replies and raw bytes into short texts for comparing, and runs a KeyDecoder
 * over a string of bytes, whole or one byte at a time. Both ways of decoding end with Timeout, so
 * that a sequence still held open at the end of the bytes is settled as keys too.
 */
#include "console/testing/decoded_keys.h"

#include <cstdio>

namespace dornake {

// Character, Function and Alt return from the switch with their own data in the text; the other
// names come from kNames, indexed by the enum's value. The table must therefore keep the order of
// KeyName, and its entries for those three merely hold their places.
std::string DescribeKey(const Key& key) {
  switch (key.name) {
    case KeyName::Character:
      return "Char(" + std::to_string(key.code) + ")";
    case KeyName::Function: {
      std::string s = "F" + std::to_string(key.function);
      if (key.modifiers & kShift) s += "+Shift";
      if (key.modifiers & kCtrl) s += "+Ctrl";
      if (key.modifiers & kAlt) s += "+Alt";
      return s;
    }
    case KeyName::Alt:
      return std::string("Alt-") + static_cast<char>(key.code);
    default:
      break;
  }
  static constexpr const char* kNames[] = {
      "Character", "Up",        "Down",      "Left",     "Right",    "Home",      "End",
      "PgUp",      "PgDn",      "Ins",       "Del",      "CtrlLeft", "CtrlRight", "CtrlHome",
      "CtrlEnd",   "CtrlPgUp",  "CtrlPgDn",  "ShiftTab", "Function", "Alt",       "Ctrl2",
      "CtrlPrtSc", "CtrlBreak", "Other"};
  auto index = static_cast<std::size_t>(key.name);
  // A value past the end of the table gives "?" instead of reading outside it.
  std::string s = index < std::size(kNames) ? kNames[index] : "?";
  // A plain named key should carry no code, function number or modifiers. Marking one that does
  // keeps a stray field from passing as equal.
  if (key.code != 0 || key.function != 0 || key.modifiers != 0) s += "(odd fields)";
  return s;
}

std::string DescribeKeys(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& key : keys) {
    if (!s.empty()) s += ' ';
    s += DescribeKey(key);
  }
  return s;
}

std::string DescribeReplies(const std::vector<TerminalReply>& replies) {
  std::string s;
  for (const TerminalReply& reply : replies) {
    if (!s.empty()) s += ' ';
    switch (reply.kind) {
      case TerminalReply::Kind::StatusString:
        s += "Status(" + ShowBytes(reply.text) + ")";
        break;
      case TerminalReply::Kind::ModeReport:
        s += "Mode(" + std::to_string(reply.mode) + "," + std::to_string(reply.value) + ")";
        break;
      case TerminalReply::Kind::DeviceAttributes:
        s += "Attributes(" + reply.text + ")";
        break;
    }
  }
  return s;
}

std::string ShowBytes(std::string_view bytes) {
  std::string s;
  for (char byte : bytes) {
    // Unsigned, so that bytes from 0x80 up compare and print as 0x80 to 0xff, not as negative
    // numbers.
    auto c = static_cast<unsigned char>(byte);
    if (!s.empty()) s += ' ';
    if (c == 0x1B) {
      s += "ESC";
    } else if (c > 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    }
  }
  return s;
}

std::vector<Key> DecodeAll(std::string_view bytes, const KeyDecoder::Options& options) {
  KeyDecoder decoder(options);
  std::vector<Key> keys;
  decoder.Feed(bytes, keys);
  decoder.Timeout(keys);
  return keys;
}

std::vector<Key> DecodeByteByByte(std::string_view bytes, const KeyDecoder::Options& options) {
  KeyDecoder decoder(options);
  std::vector<Key> keys;
  // The view covers the loop variable, so it is valid just for this one call.
  for (char byte : bytes) decoder.Feed(std::string_view(&byte, 1), keys);
  decoder.Timeout(keys);
  return keys;
}

}  // namespace dornake
