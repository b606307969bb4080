/*
 * Finds out whether settings survive a save by trying it in memory: they are turned into file
 * bytes, read back and compared. WhyNotStorable tries one value with the other settings empty and
 * words the reason, while SettingsChangedBySave tries a full set and lists the numbers that
 * differ.
 */
#include "setup/admin/storable_value.h"

#include "console/model/failure.h"
#include "setup/admin/setting_text.h"
#include "setup/entry/entry_line.h"
#include "setup/file/settings_file.h"

namespace dornake {

namespace {

constexpr char kEndOfData = 26;  // Ctrl-Z: the load stops reading there

// `settings` as the next load would give them after a save, or nothing when it fails.
std::optional<Settings> AfterSaveAndLoad(const Settings& settings) {
  const std::string bytes = SavedBytes(settings);
  Settings loaded;
  try {
    ReadSettings(std::string_view(bytes), loaded);
  } catch (const RunEnd&) {
    return std::nullopt;
  }
  return loaded;
}

}  // namespace

std::optional<std::string> WhyNotStorable(int n, std::string_view value, bool utf8) {
  if (value.size() > static_cast<std::size_t>(EntryLine::kMaxLength)) {
    return "the value is " + std::to_string(value.size()) +
           " characters long; a setting holds at most " + std::to_string(EntryLine::kMaxLength);
  }
  if (value.find(kEndOfData) != std::string_view::npos) {
    return "the value holds Ctrl-Z (byte 26), which would end the file's data";
  }
  Settings alone;
  alone[n] = std::string(value);
  const std::optional<Settings> loaded = AfterSaveAndLoad(alone);
  // All settings are compared, not just n, because a value that splits at a comma also spills into
  // the next one.
  if (loaded && *loaded == alone) return std::nullopt;
  std::string reason =
      loaded ? "the value would load back as \"" + ShownSetting((*loaded)[n], utf8) + "\""
             : "the value would make the next load fail";
  if (value.find('"') != std::string_view::npos) {
    reason +=
        ": a value with a double quote is saved without quotes, so it may not begin with a "
        "double quote, a space or a tab, end with a space, or hold a comma or a line break";
  }
  return reason;
}

std::vector<int> SettingsChangedBySave(const Settings& settings) {
  const std::optional<Settings> loaded = AfterSaveAndLoad(settings);
  std::vector<int> changed;
  for (int n = 1; n <= kSettingCount; ++n) {
    // When the load fails nothing comes back, so every number is listed.
    if (!loaded || (*loaded)[n] != settings[n]) changed.push_back(n);
  }
  return changed;
}

}  // namespace dornake
