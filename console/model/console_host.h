#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "console/model/key.h"
#include "console/model/screen.h"

namespace dornake {

struct Position {
  int row = 1;
  int column = 1;
  bool operator==(const Position&) const = default;
};

// What the console model needs from its surroundings: a display to bring up to date,
// a bell, a keyboard and the standard output. The terminal back end is one host; tests
// use a scripted one. Every call that waits or rings first brings the display up to
// date with `screen`, so that output goes out in one piece before each wait.
class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;

  // Whether the display can be made `columns` wide (80 is the only width asked for).
  virtual bool SetWidth(const Screen& screen, int columns) = 0;
  // Brings the display up to date without waiting.
  virtual void Present(const Screen& screen) = 0;
  // Brings the display up to date, then sounds the bell.
  virtual void Bell(const Screen& screen) = 0;
  // Brings the display up to date, then waits for the next key. No value: the
  // keyboard's input has ended (redirected standard input at its end).
  virtual std::optional<Key> WaitKey(const Screen& screen) = 0;
  // After WaitKey gave no key: whether the input failed (a read error) rather than ended.
  virtual bool InputFailed() const = 0;
  // Whether a key has been typed and not yet read (never waits).
  virtual bool KeyWaiting() = 0;
  // The same, asking the keyboard itself for keys typed since the last read (never
  // waits): for a look at the keyboard while the program is busy with something else.
  virtual bool KeyTyped() { return KeyWaiting(); }
  // Drops every key typed and not yet read.
  virtual void DiscardKeys() = 0;
  // A short pause (the one before "Hit any key to return to system").
  virtual void Pause() = 0;

  // Whether standard input, and standard output, are this console.
  virtual bool InputIsConsole() const = 0;
  virtual bool OutputIsConsole() const = 0;
  // Bytes for the standard output when it is not the console.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;

  // Hands the terminal back as it was found (cursor shown as an underline at the
  // screen's cursor cell) while `child` runs, then takes it again. Gives the cursor
  // position that the child left, where the display can tell it.
  virtual std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                          const std::function<void()>& child) = 0;
  // Hands the terminal back as it was found, for good: the last call of a run.
  virtual void Restore(const Screen& screen) = 0;
};

}  // namespace dornake
