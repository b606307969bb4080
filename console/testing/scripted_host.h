#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/console_host.h"

namespace dornake::testing {

// A console host for in-process tests: keys come from a script, and every bell, key
// read and hand-over is logged with a copy of the screen at that moment.
class ScriptedHost : public ConsoleHost {
 public:
  enum class EventKind { Bell, KeyRead, Present, Child, Restore };
  struct Event {
    EventKind kind;
    Screen screen;
  };

  // Keys the keyboard will give, in order.
  void Type(std::string_view characters);
  void Press(Key key);
  void Press(std::initializer_list<Key> keys);
  // Keys pressed only once the program waits with nothing typed ahead: a discard of the
  // keys typed ahead never reaches them.
  void TypeWhenWaited(std::string_view characters);
  // After the scripted keys, the input ends (as redirected standard input does); without
  // this, running out of keys fails the test instead of waiting for ever.
  void EndInputAfterScript() { input_ends_ = true; }
  // After the scripted keys, reading the input fails (a read error on standard input).
  void FailInputAfterScript() { input_ends_ = input_fails_ = true; }

  bool SetWidth(const Screen& screen, int columns) override;
  void Present(const Screen& screen) override;
  void Bell(const Screen& screen) override;
  std::optional<Key> WaitKey(const Screen& screen) override;
  bool InputFailed() const override { return input_fails_; }
  bool KeyWaiting() override { return !keys_.empty(); }
  void DiscardKeys() override;
  void Pause() override {}
  bool InputIsConsole() const override { return input_is_console; }
  bool OutputIsConsole() const override { return output_is_console; }
  void WriteStandardOutput(std::string_view bytes) override { standard_output.append(bytes); }
  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override;
  void Restore(const Screen& screen) override;

  int Bells() const;
  int EventCount(EventKind kind) const;
  std::size_t KeysLeft() const { return keys_.size(); }

  bool width_available = true;
  bool input_is_console = true;
  bool output_is_console = true;
  std::optional<Position> position_after_child;
  std::string standard_output;
  std::vector<Event> events;
  int keys_discarded = 0;
  bool restored = false;

 private:
  std::deque<Key> keys_;
  std::deque<Key> keys_when_waited_;
  bool input_ends_ = false;
  bool input_fails_ = false;
};

// Row `row` of the screen as 80 characters.
std::string RowText(const Screen& screen, int row);
// Characters from (row, column) for `length` cells along the row.
std::string TextAt(const Screen& screen, int row, int column, int length);
// The whole screen as 25 rows of 80 characters, joined by newlines, for failure messages.
std::string ScreenText(const Screen& screen);

}  // namespace dornake::testing
