#pragma once

#include <string>
#include <string_view>

#include "setup/file_system.h"
#include "setup/settings.h"

namespace dornake {

inline constexpr std::string_view SettingsFileName = "DORNAKE.CFG";

// Fills all eight settings from DORNAKE.CFG; a failure ends the run.
void LoadSettings(Settings& settings, FileSystem& files);
// Writes the eight settings to DORNAKE.CFG; a failure ends the run.
void SaveSettings(const Settings& settings, FileSystem& files);
// The setting value of a raw item, typed or read from the file.
std::string ExtractValue(std::string_view raw);

}  // namespace dornake
