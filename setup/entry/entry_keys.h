#pragma once

#include <cstdint>
#include <optional>

#include "console/model/key.h"

namespace dornake {

// What a key does on an entry line.
enum class EntryAction : std::uint8_t {
  Type,  // the key's character goes into the text
  Enter,
  EraseAll,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  EraseToEnd,
  Tab,
  ToggleInsert,
  ToggleFunctionKeyLine,
  Break,
  Bell,
  Nothing,
};

// What a key does to insert mode: switched off before it acts, kept, or switched over.
enum class InsertEffect : std::uint8_t { Off, Kept, Switched };

struct EntryKey {
  EntryAction action = EntryAction::Nothing;
  InsertEffect insert = InsertEffect::Kept;
  std::uint8_t character = 0;  // for EntryAction::Type
  bool operator==(const EntryKey&) const = default;
};

// The key table of the entry line.
EntryKey ClassifyEntryKey(const Key& key);

// The code that a key gives as a single-key answer: its character, or 0 for the named
// keys; no value for a key that is dropped (one that gives no character and has no
// name of its own, such as Alt with a punctuation key).
std::optional<std::uint8_t> AnswerCode(const Key& key);

}  // namespace dornake
