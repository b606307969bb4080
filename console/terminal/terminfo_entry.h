#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "console/render/terminal_traits.h"

namespace dornake {

// The capabilities of one terminfo entry that the renderer cares about, as the database
// gives them (padding such as "$<5>" included).
struct TerminfoEntry {
  std::map<std::string, std::string, std::less<>> strings;
  std::map<std::string, int, std::less<>> numbers;
  std::set<std::string, std::less<>> flags;
};

// The entry of `term` from the system's terminfo database; no value where there is none.
std::optional<TerminfoEntry> LoadTerminfo(const std::string& term);

// What the environment adds to TERM.
struct TerminalSurroundings {
  bool tmux = false;       // TMUX is set: tmux takes DECSCUSR and erases in the background
                           // colour whatever TERM it was given
  bool truecolor = false;  // COLORTERM is truecolor or 24bit
  // Whether erases may fill in the background colour: not in a GNU screen window unless
  // its TERM says "-bce", whatever the entry says.
  bool background_erase = true;
};

// The terminal's traits (size and character set left at their defaults) from its entry.
// No entry: an xterm's. No value where the entry has no ANSI cursor addressing (dumb, or
// a terminal of another family), so that the screen can't be shown at all.
std::optional<TerminalTraits> TraitsFromTerminfo(const std::optional<TerminfoEntry>& entry,
                                                 std::string_view term,
                                                 const TerminalSurroundings& surroundings);

}  // namespace dornake
