// The one file that includes ncurses' term.h, whose capability macros (columns, lines,
// clear ...) would clash with ordinary names anywhere else; it comes after every other
// header for the same reason.
#include <array>

#include "console/terminal/terminfo_entry.h"
// clang-format off
#include <term.h>
// clang-format on

namespace dornake {

namespace {

constexpr std::array kStrings{"cup", "clear", "ed", "el", "ech", "ich", "dch", "civis", "Ss"};
constexpr std::array kNumbers{"colors"};
constexpr std::array kFlags{"bce", "RGB", "Tc"};

// tigetstr's "not a string capability".
bool IsString(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::optional<TerminfoEntry> LoadTerminfo(const std::string& term) {
  if (term.empty()) return std::nullopt;
  int error = 0;
  // A descriptor that is no terminal: setupterm then asks nothing of any terminal.
  if (setupterm(term.c_str(), -1, &error) != 0) return std::nullopt;
  TerminfoEntry entry;
  for (const char* name : kStrings) {
    const char* value = tigetstr(name);
    if (IsString(value)) entry.strings.emplace(name, value);
  }
  for (const char* name : kNumbers) {
    const int value = tigetnum(name);
    if (value >= 0) entry.numbers.emplace(name, value);
  }
  for (const char* name : kFlags) {
    if (tigetflag(name) > 0) entry.flags.emplace(name);
  }
  del_curterm(cur_term);
  return entry;
}

}  // namespace dornake
