#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "console/model/console_host.h"
#include "console/model/failure.h"
#include "console/model/key.h"
#include "console/model/screen.h"

namespace dornake {

// The 80x25 colour text console as a model: cells, cursor, current colours, the scroll
// region of rows 1 to 24, and the fitting and wrap rules of the PC's text output. It
// never talks to a terminal itself; its host shows it.
class Console {
 public:
  explicit Console(ConsoleHost& host);

  void SetWidth(int columns);
  void SetColour(int foreground, int background);
  void Clear();
  void Locate(int row, int column);
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void WriteSpaces(int count);
  void ShowCursor(CursorShape shape);
  void Beep();
  // The next key from the keyboard, not echoed. No value: redirected input has ended.
  std::optional<Key> ReadKey();
  // After ReadKey gave no key: whether the input failed (a read error) rather than ended.
  bool InputFailed() const { return host_.InputFailed(); }
  // Whether a key has been typed and not yet read (never waits).
  bool KeyWaiting() { return !unread_.empty() || host_.KeyWaiting(); }
  // The same, asking the keyboard itself: a look at it while busy elsewhere.
  bool KeyTyped() { return !unread_.empty() || host_.KeyTyped(); }
  // Shows the screen and looks at the keyboard while the program waits for something else
  // (a save for a lock): whether Ctrl-C or Ctrl-Break has been typed. Other keys stay
  // typed ahead, in order; keys from a file are left for the dialogue's own reads.
  bool BreakTypedMeanwhile();
  // Drops every key typed and not yet read, those given back included.
  void DiscardKeys();
  // Runs `child` with the terminal handed back as it was found (the cursor shown as an
  // underline at the cursor cell), then takes it again, the cursor where the child left it
  // when the display can tell.
  void RunWithTerminalRestored(const std::function<void()>& child);

  // One character at the cursor in the current colours, with the wrap rule.
  void PutCharacter(std::uint8_t character);
  // The characters of `text` as PutCharacter puts each, a row's run at a time; how many of
  // them made a line end that scrolled.
  int PutCharacters(std::string_view text);
  // One character at the cursor keeping the colours of the cell it lands on.
  void PutKeepingColours(std::uint8_t character);
  // Column 1 of the next row; on row 24 or 25 rows 1 to 24 move up instead.
  void LineEnd();

  // The function-key line on row 25, a state of the whole run that Clear shows again.
  void SetFunctionKeyLine(bool on);
  bool FunctionKeyLine() const { return function_key_line_; }

  const Screen& screen() const { return screen_; }
  int Row() const { return screen_.cursor_row; }
  int Column() const { return screen_.cursor_column; }
  // After a character in column 80 the cursor waits beyond it until the next one.
  bool Waiting() const { return waiting_; }
  ColourPair Colours() const { return colours_; }
  ConsoleHost& host() { return host_; }

 private:
  void Scroll();
  void DrawFunctionKeyLine();

  ConsoleHost& host_;
  Screen screen_;
  ColourPair colours_;
  bool waiting_ = false;
  bool function_key_line_ = false;
  std::deque<Key> unread_;
};

}  // namespace dornake
