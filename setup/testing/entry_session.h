#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/console.h"
#include "setup/entry/field_entry.h"
#include "setup/testing/paced_host.h"

namespace dornake::testing {

// What one ReadEntry did.
struct EntryRun {
  std::string value;          // what it gave, when it returned
  std::optional<RunEnd> end;  // how it ended the run, when it did
  Screen at_last_wait;        // the screen while the last key was awaited
  int bells = 0;
};

// A console in blue on cyan on a scripted keyboard, for reading entries.
class EntrySession {
 public:
  EntrySession();

  // Writes `text` at (row, column), as an old value the line begins over.
  void Show(int row, int column, std::string_view text);
  // Presses the keys of `script` (KeyScript) for the reads to come.
  void Type(std::string_view script);
  // Presses the keys of `script` and then Enter, which comes only once the line waits
  // for it (what the line showed then is in EntryRun::at_last_wait); then reads it.
  EntryRun ReadUntilEnter(int row, int column, std::string_view script);
  // Reads one entry begun at (row, column) from the keys of `script` (KeyScript);
  // `take_value` turns the typed line into its value (the line itself by default).
  EntryRun Read(int row, int column, std::string_view script, const ValueTaker& take_value = {});

  PacedHost host;
  Console console{host};
};

// `left` filled up with spaces to a whole row of 80 characters.
std::string Row(std::string_view left);
// The screen at each key read, in order.
std::vector<Screen> KeyReadScreens(const ScriptedHost& host);

// The screen cell `index` places after (row, column), running on along the rows.
Position CellAfter(int row, int column, int index);

}  // namespace dornake::testing
