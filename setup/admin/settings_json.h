#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/admin/command_line.h"

namespace dornake {

// The settings of a JSON object as --show --json prints it: some or all of the eight,
// each under its name and each a string (UTF-8, escapes taken). Anything else, a number
// or true for a value included, is refused with the reason, naming the setting.
struct JsonSettings {
  std::vector<SettingChange> changes;
  std::string refusal;  // when the text is refused
};
JsonSettings ReadJsonSettings(std::string_view text);

}  // namespace dornake
