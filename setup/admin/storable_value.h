#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/file/settings.h"

namespace dornake {

// Why `value` (code page 437) cannot be setting n, or nothing when it can: a setting
// must be one the form's entry line could hold (255 characters, no Ctrl-Z) and must
// come back unchanged through the save and the next load. `utf8` says how a value is
// shown in the reason.
std::optional<std::string> WhyNotStorable(int n, std::string_view value, bool utf8);

// The settings, by number, that a save of `settings` and the next load would not give
// back as they are.
std::vector<int> SettingsChangedBySave(const Settings& settings);

}  // namespace dornake
