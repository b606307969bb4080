#include "console/testing/terminfo_keys.h"

// term.h defines macros named after every capability; it stays in this file.
#include <term.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace dornake {
namespace {

// The extended names of the keys with modifiers (2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl, 6
// Ctrl-Shift, 7 Ctrl-Alt), which are no standard capabilities.
std::vector<std::string> ExtendedKeyNames() {
  std::vector<std::string> names = {"kUP", "kDN", "kcbt2"};
  for (std::string_view base :
       {"DC", "DN", "END", "HOM", "IC", "LFT", "NXT", "PRV", "RIT", "UP", "BEG", "FND"}) {
    for (char modifiers = '3'; modifiers <= '7'; ++modifiers) {
      names.push_back("k" + std::string(base) + modifiers);
    }
  }
  return names;
}

}  // namespace

std::optional<std::map<std::string, std::string>> TerminfoKeys(const std::string& term) {
  int error = 0;
  if (setupterm(term.c_str(), -1, &error) != 0) return std::nullopt;  // ERR
  TERMINAL* entry = cur_term;
  std::vector<std::string> names = ExtendedKeyNames();
  for (int i = 0; strnames[i] != nullptr; ++i) {
    if (strnames[i][0] == 'k') names.emplace_back(strnames[i]);
  }
  std::map<std::string, std::string> keys;
  for (const std::string& name : names) {
    char* value = tigetstr(name.c_str());
    // (char*)-1: not a string capability; null: absent or cancelled.
    if (value == nullptr || value == reinterpret_cast<char*>(std::intptr_t{-1}) || *value == '\0')
      continue;
    keys.emplace(name, value);
  }
  del_curterm(entry);
  return keys;
}

}  // namespace dornake
