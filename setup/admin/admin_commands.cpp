#include "setup/admin/admin_commands.h"

#include <algorithm>
#include <optional>

#include "console/model/failure.h"
#include "setup/admin/setting_names.h"
#include "setup/admin/setting_text.h"
#include "setup/admin/storable_value.h"
#include "setup/file/settings_file.h"

namespace dornake {

namespace {

// The settings as the interactive run loads them, or nothing and the failure's words.
std::optional<Settings> Load(CommandContext& context, std::string& failure) {
  Settings settings;
  try {
    LoadSettings(settings, context.files);
  } catch (const RunEnd& end) {
    failure = FailureWords(end.failure);
    return std::nullopt;
  }
  return settings;
}

std::optional<Settings> Load(CommandContext& context) {
  std::string failure;
  std::optional<Settings> settings = Load(context, failure);
  if (!settings) Complain(context, context.file_name + ": " + failure);
  return settings;
}

// The eight settings as one JSON object, its lines indented by `indent`.
std::string JsonSettings(const Settings& settings, const std::string& indent) {
  std::string json = "{\n";
  for (int n = 1; n <= kSettingCount; ++n) {
    json += indent + "  \"" + std::string(SettingKey(n)) + "\": " + JsonText(settings[n]);
    json += n < kSettingCount ? ",\n" : "\n";
  }
  return json + indent + "}";
}

std::string Quoted(CommandContext& context, const std::string& value) {
  return "\"" + ShownSetting(value, context.utf8) + "\"";
}

// The refusal of every change that cannot be stored; true when there was none.
bool AllStorable(CommandContext& context, const Settings& wanted,
                 const std::vector<SettingChange>& changes) {
  bool storable = true;
  for (const SettingChange& change : changes) {
    std::string reason;
    const Cp437Value value = Cp437FromArgument(change.value, context.utf8);
    if (!value.bytes) {
      reason = value.refusal;
    } else if (std::optional<std::string> why =
                   WhyNotStorable(change.number, *value.bytes, context.utf8)) {
      reason = *why;
    } else {
      continue;
    }
    Complain(context, std::string(SettingKey(change.number)) + ": refused: " + reason);
    storable = false;
  }
  if (!storable) return false;
  // Each value comes back alone; the values together must too.
  for (int n : SettingsChangedBySave(wanted)) {
    Complain(context, std::string(SettingKey(n)) + ": refused: a save would not keep it as it is");
    storable = false;
  }
  return storable;
}

}  // namespace

void Complain(CommandContext& context, std::string_view message) {
  context.err << ProgramName << ": " << ShownArgument(message, context.utf8) << "\n";
}

int ShowSettings(CommandContext& context, bool json) {
  const std::optional<Settings> settings = Load(context);
  if (!settings) return kExitFailure;
  if (json) {
    context.out << JsonSettings(*settings, "") << "\n";
    return kExitNormal;
  }
  for (int n = 1; n <= kSettingCount; ++n) {
    context.out << NumberedName(n) << ": " << ShownSetting((*settings)[n], context.utf8) << "\n";
  }
  return kExitNormal;
}

int CheckSettings(CommandContext& context) {
  const std::string name = ShownArgument(context.file_name, context.utf8);
  std::string failure;
  const std::optional<Settings> settings = Load(context, failure);
  if (!settings) {
    context.out << name << ": does not load: " << failure << "\n";
    return kExitFailure;
  }
  context.out << name << ": loads\n";
  const std::vector<int> changed = SettingsChangedBySave(*settings);
  for (int n = 1; n <= kSettingCount; ++n) {
    const bool kept = std::find(changed.begin(), changed.end(), n) == changed.end();
    context.out << NumberedName(n) << ": " << (kept ? "survives a save" : "would change on a save")
                << "\n";
  }
  return changed.empty() ? kExitNormal : kExitFailure;
}

int SetSettings(CommandContext& context, const std::vector<SettingChange>& changes, bool json,
                bool dry_run) {
  // Values are refused before the file is read: what can be stored does not depend on it.
  Settings wanted;
  for (const SettingChange& change : changes) {
    wanted[change.number] = Cp437FromArgument(change.value, context.utf8).bytes.value_or("");
  }
  if (!AllStorable(context, wanted, changes)) return kExitUsage;

  Settings before;
  Settings after;
  std::vector<int> changed;
  const SettingsChange change = [&](const Settings& current) -> std::optional<Settings> {
    before = current;
    after = current;
    for (const SettingChange& given : changes) after[given.number] = wanted[given.number];
    changed.clear();
    for (int n = 1; n <= kSettingCount; ++n) {
      if (after[n] != before[n]) changed.push_back(n);
    }
    if (changed.empty()) return std::nullopt;
    return after;
  };
  try {
    UpdateSettings(context.files, LockWait{context.lock_wait_milliseconds, {}}, change, !dry_run);
  } catch (const RunEnd& end) {
    Complain(context, context.file_name + ": " + std::string(FailureWords(end.failure)));
    return kExitFailure;
  }
  context.saved = !changed.empty() && !dry_run;

  if (json) {
    std::string names;
    for (int n : changed)
      names += (names.empty() ? "\"" : ", \"") + std::string(SettingKey(n)) + "\"";
    context.out << "{\n  \"changed\": " << (changed.empty() ? "false" : "true")
                << ",\n  \"dry_run\": " << (dry_run ? "true" : "false")
                << ",\n  \"changed_settings\": [" << names << "]"
                << ",\n  \"before\": " << JsonSettings(before, "  ")
                << ",\n  \"after\": " << JsonSettings(after, "  ") << "\n}\n";
    return kExitNormal;
  }
  const std::string name = ShownArgument(context.file_name, context.utf8);
  for (int n : changed) {
    context.out << NumberedName(n) << ": " << Quoted(context, before[n]) << " -> "
                << Quoted(context, after[n]) << "\n";
  }
  if (changed.empty()) {
    context.out << name << " already holds these settings: nothing written\n";
  } else if (dry_run) {
    context.out << "dry run: " << name << " not written\n";
  } else {
    context.out << name << " saved\n";
  }
  return kExitNormal;
}

}  // namespace dornake
