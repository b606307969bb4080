#include "setup/settings_file.h"

#include <fstream>

// Stands in until the settings file is built: eight empty settings, and a plain save.
namespace dornake {

void LoadSettings(Settings& settings, FileSystem&) { settings = Settings{}; }

void SaveSettings(const Settings& settings, FileSystem&) {
  std::ofstream out(std::string(SettingsFileName), std::ios::binary | std::ios::trunc);
  for (const std::string& value : settings.values) out << value << "\r\n";
}

std::string ExtractValue(std::string_view raw) { return std::string(raw); }

}  // namespace dornake
