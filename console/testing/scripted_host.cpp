/*
 * Takes the place of keyboard and terminal for a program running inside the test process. Tests
 * queue keys beforehand, and WaitKey hands them out one by one. Presenting, ringing, waiting,
 * running a child and restoring each append a copy of the screen to one list of events, so a test
 * can check afterwards both their order and what was shown. The free functions turn a screen into
 * text to compare or print.
 */
#include "console/testing/scripted_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dornake::testing {

void ScriptedHost::Type(std::string_view characters) {
  // Where char is signed, a byte above 127 would be negative; the cast gives it its code from 128
  // to 255.
  for (char c : characters) keys_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
}

void ScriptedHost::TypeWhenWaited(std::string_view characters) {
  for (char c : characters) keys_when_waited_.push_back(Key::Char(static_cast<std::uint8_t>(c)));
}

void ScriptedHost::Press(Key key) {
  keys_.push_back(key);
}

void ScriptedHost::Press(std::initializer_list<Key> keys) {
  for (const Key& key : keys) keys_.push_back(key);
}

bool ScriptedHost::SetWidth(const Screen&, int columns) {
  return width_available && columns == kScreenColumns;
}

void ScriptedHost::Present(const Screen& screen) {
  events.push_back({EventKind::Present, screen});
}

void ScriptedHost::Bell(const Screen& screen) {
  events.push_back({EventKind::Bell, screen});
}

std::optional<Key> ScriptedHost::WaitKey(const Screen& screen) {
  // Logged before the queue is looked at, so a wait that finds no key counts as a key read too.
  events.push_back({EventKind::KeyRead, screen});
  // One key moves over per wait and is taken at once below, so KeyWaiting and DiscardKeys do not
  // see the rest.
  if (keys_.empty() && !keys_when_waited_.empty()) {
    keys_.push_back(keys_when_waited_.front());
    keys_when_waited_.pop_front();
  }
  if (keys_.empty()) {
    if (input_ends_) return std::nullopt;
    // ADD_FAILURE only records the failure and returns; the exception is what breaks off the
    // program's wait.
    ADD_FAILURE() << "the program waited for a key after the script ran out\n"
                  << ScreenText(screen);
    throw std::runtime_error("scripted keyboard ran out of keys");
  }
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptedHost::DiscardKeys() {
  // The total runs over all discards and has to be taken before the queue is emptied.
  keys_discarded += static_cast<int>(keys_.size());
  keys_.clear();
}

std::optional<Position> ScriptedHost::RunWithTerminalRestored(const Screen& screen,
                                                              const std::function<void()>& child) {
  events.push_back({EventKind::Child, screen});
  child();
  return position_after_child;
}

void ScriptedHost::Restore(const Screen& screen) {
  events.push_back({EventKind::Restore, screen});
  restored = true;
}

int ScriptedHost::Bells() const {
  return EventCount(EventKind::Bell);
}

int ScriptedHost::EventCount(EventKind kind) const {
  int count = 0;
  for (const Event& event : events) count += event.kind == kind ? 1 : 0;
  return count;
}

std::string RowText(const Screen& screen, int row) {
  return TextAt(screen, row, 1, kScreenColumns);
}

std::string TextAt(const Screen& screen, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    text.push_back(static_cast<char>(screen.At(row, column + i).character));
  }
  return text;
}

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    text += RowText(screen, row);
    text += '\n';
  }
  return text;
}

}  // namespace dornake::testing
