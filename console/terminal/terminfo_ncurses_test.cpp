// The reader of terminfo entries held to what ncurses' own library gives for the same
// entries. The one file of the program's tests that includes term.h, whose capability
// macros (columns, lines, clear ...) would clash with ordinary names; it comes after every
// other header for the same reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/terminal/terminfo_entry.h"
// clang-format off
#include <term.h>
// clang-format on

namespace dornake {
namespace {

constexpr std::array kStrings{"cup", "clear", "ed",    "el",    "ech",  "ich",
                              "dch", "civis", "cnorm", "cvvis", "Ss"};
constexpr std::array kNumbers{"colors"};
constexpr std::array kFlags{"am", "xenl", "bce", "RGB", "Tc"};

// The entry as ncurses reads it.
std::optional<TerminfoEntry> NcursesEntry(const std::string& term) {
  int error = 0;
  if (setupterm(term.c_str(), -1, &error) != 0) {
    // A generic or printing terminal's entry is refused but left read.
    if (cur_term != nullptr) del_curterm(cur_term);
    return std::nullopt;
  }
  TerminfoEntry entry;
  for (const char* name : kStrings) {
    const char* value = tigetstr(name);
    // (char*)-1: not a string capability; null: absent or cancelled.
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) {
      entry.strings.emplace(name, value);
    }
  }
  for (const char* name : kNumbers) {
    if (const int value = tigetnum(name); value >= 0) entry.numbers.emplace(name, value);
  }
  for (const char* name : kFlags) {
    if (tigetflag(name) > 0) entry.flags.emplace(name);
  }
  del_curterm(cur_term);
  return entry;
}

std::string Describe(const std::optional<TerminfoEntry>& entry) {
  if (!entry) return "no entry";
  std::ostringstream text;
  for (const auto& [name, value] : entry->strings) {
    text << name << "=";
    for (char c : value) {
      if (c == '\033') {
        text << "\\E";
      } else {
        text << c;
      }
    }
    text << " ";
  }
  for (const auto& [name, value] : entry->numbers) text << name << "#" << value << " ";
  for (const std::string& name : entry->flags) text << name << " ";
  return text.str();
}

// The entries the other tests use, the terminals of the day, and every entry of the
// system's folders.
std::vector<std::string> Terms() {
  std::set<std::string> terms = {"xterm",         "xterm-256color",
                                 "xterm-direct",  "vt100",
                                 "vt220",         "linux",
                                 "screen",        "screen-256color",
                                 "tmux-256color", "rxvt-unicode-256color",
                                 "st-256color",   "putty",
                                 "foot",          "kitty",
                                 "dumb",          "vt52",
                                 "adm3a"};
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder, error)) {
      if (file.is_regular_file()) terms.insert(file.path().filename().string());
    }
  }
  return {terms.begin(), terms.end()};
}

TEST(TerminfoNcursesTest, TheReaderGivesWhatNcursesGivesForEveryEntry) {
  const std::vector<std::string> terms = Terms();
  int found = 0;
  for (const std::string& term : terms) {
    const std::optional<TerminfoEntry> expected = NcursesEntry(term);
    const std::optional<TerminfoEntry> entry = LoadTerminfo(term);
    if (expected) ++found;
    const bool same =
        entry.has_value() == expected.has_value() &&
        (!entry || (entry->strings == expected->strings && entry->numbers == expected->numbers &&
                    entry->flags == expected->flags));
    EXPECT_TRUE(same) << "TERM=" << term << "\nread:    " << Describe(entry)
                      << "\nncurses: " << Describe(expected);
  }
  // The list is the database's, not a handful of names it lacks.
  EXPECT_GT(found, 16) << "entries found of " << terms.size();
}

}  // namespace
}  // namespace dornake
