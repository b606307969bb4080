/*
 * Turns setting numbers, from 1 to kSettingCount, into names cut from the form's labels, and turns
 * a digit or a key from the user back into such a number, or nothing if none matches.
 */
#include "setup/admin/setting_names.h"

#include "setup/flow/setup_form.h"

namespace dornake {

namespace {

char Folded(char c) {
  if (c == '-') return '_';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string LabelName(int n) {
  std::string_view label = Labels[n - 1].text;
  // Drops everything through the first '-'. Without one, find gives npos, the + 1 wraps to 0 and
  // the whole label stays.
  label.remove_prefix(label.find('-') + 1);
  label = label.substr(0, label.rfind(':'));
  std::string name;
  for (char c : label) {
    if (c == ' ' && (name.empty() || name.back() == ' ')) continue;
    name += c;
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string NumberedName(int n) {
  return std::to_string(n) + " " + LabelName(n);
}

std::optional<int> SettingByName(std::string_view name) {
  if (name.size() == 1 && name[0] >= '1' && name[0] < '1' + kSettingCount) return name[0] - '0';
  for (int n = 1; n <= kSettingCount; ++n) {
    const std::string_view key = SettingKey(n);
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) same = Folded(name[i]) == key[i];
    if (same) return n;
  }
  return std::nullopt;
}

}  // namespace dornake
