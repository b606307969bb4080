#include "setup/entry/entry_keys.h"

#include <array>

namespace dornake {

namespace {

constexpr EntryKey Off(EntryAction action) {
  return EntryKey{action, InsertEffect::Off, 0};
}
constexpr EntryKey Kept(EntryAction action) {
  return EntryKey{action, InsertEffect::Kept, 0};
}

constexpr EntryKey kText{EntryAction::Type, InsertEffect::Kept, 0};

// Codes 0 to 31: what the PC keyboard's Ctrl combinations (and Enter, Tab, Esc) do.
constexpr std::array<EntryKey, 32> kControlCodes = {
    Kept(EntryAction::Nothing),    // 0: redirected input can bring it; no key here
    kText,                         // 1 Ctrl-A
    Off(EntryAction::WordLeft),    // 2 Ctrl-B
    Kept(EntryAction::Break),      // 3 Ctrl-C
    kText,                         // 4 Ctrl-D
    Off(EntryAction::EraseToEnd),  // 5 Ctrl-E
    Off(EntryAction::WordRight),   // 6 Ctrl-F
    Kept(EntryAction::Bell),       // 7 Ctrl-G
    Kept(EntryAction::Backspace),  // 8 Backspace
    Kept(EntryAction::Tab),        // 9 Tab
    Off(EntryAction::Nothing),     // 10 Ctrl-Enter
    Off(EntryAction::Home),        // 11 Ctrl-K
    Kept(EntryAction::Bell),       // 12 Ctrl-L
    Off(EntryAction::Enter),       // 13 Enter
    Off(EntryAction::End),         // 14 Ctrl-N
    kText,                         // 15 Ctrl-O
    kText,                         // 16 Ctrl-P
    kText,                         // 17 Ctrl-Q
    EntryKey{EntryAction::ToggleInsert, InsertEffect::Switched, 0},  // 18 Ctrl-R
    kText,                                                           // 19 Ctrl-S
    Kept(EntryAction::ToggleFunctionKeyLine),                        // 20 Ctrl-T
    Off(EntryAction::EraseAll),                                      // 21 Ctrl-U
    kText,                                                           // 22 Ctrl-V
    kText,                                                           // 23 Ctrl-W
    kText,                                                           // 24 Ctrl-X
    kText,                                                           // 25 Ctrl-Y
    // 26 Ctrl-Z: a saved byte 26 would end the file's data and make every later load
    // fail, so it is refused as a character past the limit is.
    Kept(EntryAction::Bell),
    Off(EntryAction::EraseAll),  // 27 Esc
    Off(EntryAction::Right),     // 28 Ctrl-backslash, as Right
    Off(EntryAction::Left),      // 29 Ctrl-], as Left
    Kept(EntryAction::Bell),     // 30 Ctrl-^, as Up
    Kept(EntryAction::Bell),     // 31 Ctrl-_, as Down
};

EntryKey ClassifyCharacter(std::uint8_t code) {
  EntryKey key = code < kControlCodes.size() ? kControlCodes[code] : kText;
  if (key.action == EntryAction::Type) key.character = code;
  return key;
}

}  // namespace

EntryKey ClassifyEntryKey(const Key& key) {
  switch (key.name) {
    case KeyName::Character:
      return ClassifyCharacter(key.code);
    case KeyName::Del:
      return Kept(EntryAction::Delete);
    case KeyName::Left:
      return Off(EntryAction::Left);
    case KeyName::Right:
      return Off(EntryAction::Right);
    case KeyName::Home:
      return Off(EntryAction::Home);
    case KeyName::End:
      return Off(EntryAction::End);
    case KeyName::CtrlLeft:
      return Off(EntryAction::WordLeft);
    case KeyName::CtrlRight:
      return Off(EntryAction::WordRight);
    case KeyName::CtrlEnd:
      return Off(EntryAction::EraseToEnd);
    case KeyName::Ins:
      return EntryKey{EntryAction::ToggleInsert, InsertEffect::Switched, 0};
    case KeyName::CtrlBreak:
      return Kept(EntryAction::Break);
    case KeyName::Up:
    case KeyName::Down:
    case KeyName::CtrlHome:
    case KeyName::CtrlPgDn:
    case KeyName::PgUp:
    case KeyName::PgDn:
    case KeyName::CtrlPgUp:
    case KeyName::ShiftTab:
    case KeyName::CtrlPrtSc:
    case KeyName::Ctrl2:
      return Kept(EntryAction::Bell);
    case KeyName::Alt:
      return Kept(IsAltKey(key.code) ? EntryAction::Bell : EntryAction::Nothing);
    case KeyName::Function:
      return Kept(key.modifiers != 0 ? EntryAction::Bell : EntryAction::Nothing);
    case KeyName::Other:
      return Kept(EntryAction::Nothing);
  }
  return Kept(EntryAction::Nothing);
}

std::optional<std::uint8_t> AnswerCode(const Key& key) {
  switch (key.name) {
    case KeyName::Character:
      return key.code;
    case KeyName::Alt:
      if (!IsAltKey(key.code)) return std::nullopt;
      return std::uint8_t{0};
    case KeyName::Other:
      return std::nullopt;
    default:
      return std::uint8_t{0};
  }
}

}  // namespace dornake
