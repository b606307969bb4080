// Every key string of the terminfo entries of the terminals people use, sent under its
// own TERM, makes the key that the README and the manual page say.

#include "console/testing/terminfo_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/keys/key_sequences.h"
#include "console/testing/decoded_keys.h"

namespace dornake {
namespace {

constexpr Key N(KeyName name) {
  return Key::Named(name);
}
constexpr Key kOther = N(KeyName::Other);
constexpr std::uint8_t kCtrlShift = kCtrl | kShift;

// How an entry numbers the function keys past F12.
enum class Convention {
  Xterm,  // kf13-24 Shift, kf25-36 Ctrl, kf37-48 Ctrl-Shift, kf49-60 Alt, kf61-63 Alt-Shift
  Vt220,  // kf13-20: DEC's F13 to F20, Shift-F3 to Shift-F10 on rxvt and the Linux console
  Rxvt,   // Vt220, then kf21-22 Shift-F11/F12, kf23-34 Ctrl, kf35-44 Ctrl-Shift-F3 to F12
};

struct Entry {
  std::string_view term;
  Convention convention;
};

constexpr Entry kEntries[] = {
    {"xterm", Convention::Xterm},
    {"xterm-256color", Convention::Xterm},
    {"vt100", Convention::Vt220},
    {"vt220", Convention::Vt220},
    {"rxvt", Convention::Rxvt},
    {"rxvt-unicode", Convention::Rxvt},
    {"rxvt-unicode-256color", Convention::Rxvt},
    {"screen", Convention::Xterm},
    {"screen-256color", Convention::Xterm},
    {"screen.rxvt", Convention::Rxvt},
    {"screen.linux", Convention::Vt220},
    {"screen.xterm-256color", Convention::Xterm},
    {"tmux", Convention::Xterm},
    {"tmux-256color", Convention::Xterm},
    {"linux", Convention::Vt220},
    {"st", Convention::Xterm},
    {"st-256color", Convention::Xterm},
    {"foot", Convention::Xterm},
    {"xterm-kitty", Convention::Xterm},
    {"konsole", Convention::Xterm},
    {"konsole-256color", Convention::Xterm},
    {"vte-256color", Convention::Xterm},
    {"gnome-256color", Convention::Xterm},
    {"alacritty", Convention::Xterm},
    {"putty", Convention::Vt220},
    {"putty-256color", Convention::Vt220},
};

// What one key string must make: exactly `key`, or (for the keys the README does not
// name, such as the keypad's) any one key, never stray characters.
struct Expectation {
  bool any_one_key = false;
  Key key = kOther;
};

Expectation Exactly(Key key) {
  return Expectation{false, key};
}
constexpr Expectation kAnyOneKey{true, kOther};

// The cursor and editing keys, by the names terminfo gives them.
const std::map<std::string_view, KeyName, std::less<>> kGreyKeys = {
    {"UP", KeyName::Up},    {"DN", KeyName::Down},  {"LFT", KeyName::Left}, {"RIT", KeyName::Right},
    {"HOM", KeyName::Home}, {"END", KeyName::End},  {"IC", KeyName::Ins},   {"DC", KeyName::Del},
    {"PRV", KeyName::PgUp}, {"NXT", KeyName::PgDn}, {"FND", KeyName::Home}, {"BEG", KeyName::Other},
};

// The PC's grey keys ignore Shift; Ctrl gives the six Ctrl keys; Alt makes a key without
// a character.
Key GreyKey(KeyName plain, char modifiers) {
  switch (modifiers) {
    case 0:  // kLFT and the like: Shift
      return N(plain);
    case '5':
    case '6':
      switch (plain) {
        case KeyName::Left:
          return N(KeyName::CtrlLeft);
        case KeyName::Right:
          return N(KeyName::CtrlRight);
        case KeyName::Home:
          return N(KeyName::CtrlHome);
        case KeyName::End:
          return N(KeyName::CtrlEnd);
        case KeyName::PgUp:
          return N(KeyName::CtrlPgUp);
        case KeyName::PgDn:
          return N(KeyName::CtrlPgDn);
        default:
          return kOther;
      }
    default:
      return kOther;
  }
}

std::optional<Key> FunctionKey(int n, Convention convention) {
  if (n >= 1 && n <= 12) return Key::Fn(n);
  if (convention == Convention::Xterm) {
    static constexpr std::uint8_t kGroups[] = {kShift, kCtrl, kCtrlShift, kAlt, kAlt | kShift};
    const int group = (n - 13) / 12;
    if (n < 13 || group >= 5) return std::nullopt;
    return Key::Fn((n - 1) % 12 + 1, kGroups[group]);
  }
  if (n >= 13 && n <= 20) return Key::Fn(n - 10, kShift);
  if (convention != Convention::Rxvt) return std::nullopt;
  if (n == 21 || n == 22) return Key::Fn(n - 10, kShift);
  if (n >= 23 && n <= 34) return Key::Fn(n - 22, kCtrl);
  if (n >= 35 && n <= 44) return Key::Fn(n - 32, kCtrlShift);
  return std::nullopt;
}

std::optional<Expectation> ExpectationOf(std::string_view name, Convention convention) {
  static const std::map<std::string_view, Key, std::less<>> kNamed = {
      {"kcuu1", N(KeyName::Up)},
      {"kcud1", N(KeyName::Down)},
      {"kcuf1", N(KeyName::Right)},
      {"kcub1", N(KeyName::Left)},
      {"khome", N(KeyName::Home)},
      {"kend", N(KeyName::End)},
      {"kich1", N(KeyName::Ins)},
      {"kdch1", N(KeyName::Del)},
      {"kpp", N(KeyName::PgUp)},
      {"knp", N(KeyName::PgDn)},
      {"kcbt", N(KeyName::ShiftTab)},
      {"kbs", Key::Char(8)},
      {"kent", Key::Char(13)},
      {"kfnd", N(KeyName::Home)},    // VT220 Find, which screen and
                                     // tmux send for Home
      {"kslt", N(KeyName::End)},     // VT220 Select, their End
      {"khlp", Key::Fn(5, kShift)},  // VT220 Help and Do: F15 and F16
      {"krdo", Key::Fn(6, kShift)},
  };
  if (name == "kmous") return std::nullopt;  // the mouse is never switched on
  if (auto named = kNamed.find(name); named != kNamed.end()) return Exactly(named->second);
  if (name.starts_with("kf")) {
    int n = 0;
    for (char c : name.substr(2)) n = n * 10 + (c - '0');
    if (std::optional<Key> key = FunctionKey(n, convention)) return Exactly(*key);
    return kAnyOneKey;
  }
  // kLFT, kLFT5 ...: the grey keys with modifiers.
  std::string_view base = name.substr(1);
  char modifiers = 0;
  if (!base.empty() && base.back() >= '3' && base.back() <= '7') {
    modifiers = base.back();
    base.remove_suffix(1);
  }
  if (auto grey = kGreyKeys.find(base); grey != kGreyKeys.end()) {
    return Exactly(grey->second == KeyName::Other ? kOther : GreyKey(grey->second, modifiers));
  }
  return kAnyOneKey;  // the keypad's keys, kind, kri, kel ...
}

// Strings whose terminfo name says another key than the decoder can take them for.
struct Exception {
  std::string_view term;
  std::string_view name;
  Key key;
  std::string_view why;
};

constexpr std::string_view kApplicationArrows =
    "old rxvt's Ctrl-Shift with the arrows is SS3 A to D, the arrows in application mode, "
    "which an earlier program may have left on";
constexpr std::string_view kVt100Keypad =
    "the VT100 has no F5 to F10: its entry names the keypad in application mode so";

const Exception kExceptions[] = {
    {"rxvt", "kUP6", N(KeyName::Up), kApplicationArrows},
    {"rxvt", "kDN6", N(KeyName::Down), kApplicationArrows},
    {"rxvt", "kLFT6", N(KeyName::Left), kApplicationArrows},
    {"rxvt", "kRIT6", N(KeyName::Right), kApplicationArrows},
    {"vt100", "kf5", Key::Char('4'), kVt100Keypad},
    {"vt100", "kf6", Key::Char('5'), kVt100Keypad},
    {"vt100", "kf7", Key::Char('6'), kVt100Keypad},
    {"vt100", "kf8", Key::Char(','), kVt100Keypad},
    {"vt100", "kf9", Key::Char('7'), kVt100Keypad},
    {"vt100", "kf10", Key::Char('8'), kVt100Keypad},
};

std::optional<Expectation> ExpectationFor(std::string_view term, std::string_view name,
                                          Convention convention) {
  for (const Exception& e : kExceptions) {
    if (e.term == term && e.name == name) return Exactly(e.key);
  }
  return ExpectationOf(name, convention);
}

TEST(TerminfoKeys, EveryKeyStringOfEachEntryMakesItsKey) {
  int checked = 0;
  for (const Entry& entry : kEntries) {
    std::optional<std::map<std::string, std::string>> keys = TerminfoKeys(std::string(entry.term));
    if (!keys) {
      ADD_FAILURE() << "no terminfo entry for " << entry.term
                    << " (scripts/install-deps.sh installs ncurses-term)";
      continue;
    }
    EXPECT_GE(keys->size(), 10u) << entry.term;
    KeyDecoder::Options options;
    options.term = std::string(entry.term);
    options.multiplexer = InsideMultiplexer(entry.term, false, false);
    for (const auto& [name, bytes] : *keys) {
      std::optional<Expectation> expected = ExpectationFor(entry.term, name, entry.convention);
      if (!expected) continue;
      for (const std::vector<Key>& got :
           {DecodeAll(bytes, options), DecodeByteByByte(bytes, options)}) {
        if (expected->any_one_key) {
          EXPECT_EQ(got.size(), 1u) << "TERM=" << entry.term << " " << name << "="
                                    << ShowBytes(bytes) << " gives " << DescribeKeys(got);
        } else {
          EXPECT_EQ(DescribeKeys(got), DescribeKey(expected->key))
              << "TERM=" << entry.term << " " << name << "=" << ShowBytes(bytes);
        }
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 1500);  // the entries' strings were read
}

}  // namespace
}  // namespace dornake
