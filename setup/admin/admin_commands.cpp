#include "setup/admin/admin_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "console/model/failure.h"
#include "console/model/failure_sites.h"
#include "setup/admin/backup_file.h"
#include "setup/admin/setting_names.h"
#include "setup/admin/setting_text.h"
#include "setup/admin/storable_value.h"
#include "setup/file/file_io.h"
#include "setup/file/settings_file.h"

namespace dornake {

namespace {

// The failure's words, and the system's reason where a call failed with one.
// A file refused for its mode alone failed no call: its reason is the mode's.
std::string FailureText(CommandContext& context, const RunEnd& end) {
  std::string reason = context.files.ReasonFor(end.failure);
  if (reason.empty() && end.site == failure_site::kNoWriteBit) {
    reason = "its mode lets no one write it";
  }
  return std::string(FailureWords(end.failure)) + (reason.empty() ? "" : " (" + reason + ")");
}

// The settings as the interactive run loads them, or nothing and the failure's words.
std::optional<Settings> Load(CommandContext& context, std::string& failure) {
  Settings settings;
  context.files.Forget();
  try {
    LoadSettings(settings, context.files, context.path);
  } catch (const RunEnd& end) {
    failure = FailureText(context, end);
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

// Whether the file is missing, and not a link to a missing file: what --create makes.
bool Missing(CommandContext& context) {
  struct stat status {};
  return context.files.LinkStatus(context.path, status) == -ENOENT;
}

// A path as JSON: its bytes as they are (a path is UTF-8 on a UTF-8 system), escaped.
std::string JsonPath(std::string_view path) {
  std::string json = "\"";
  for (const char c : path) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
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
    const Cp437Value value = Cp437FromArgument(change.value, change.utf8 || context.utf8);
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

int ShowSettings(CommandContext& context, ShowFormat format) {
  const std::optional<Settings> settings = Load(context);
  if (!settings) return kExitFailure;
  if (format == ShowFormat::Json) {
    context.out << JsonSettings(*settings, "") << "\n";
    return kExitNormal;
  }
  if (format == ShowFormat::Shell) {
    for (int n = 1; n <= kSettingCount; ++n) {
      context.out << SettingKey(n) << "=" << ShellText((*settings)[n], context.utf8) << "\n";
    }
    return kExitNormal;
  }
  for (int n = 1; n <= kSettingCount; ++n) {
    context.out << NumberedName(n) << ": " << ShownSetting((*settings)[n], context.utf8) << "\n";
  }
  return kExitNormal;
}

int GetSetting(CommandContext& context, int number, bool json) {
  const std::optional<Settings> settings = Load(context);
  if (!settings) return kExitFailure;
  const std::string& value = (*settings)[number];
  context.out << (json ? JsonText(value) : ShownSetting(value, context.utf8)) << "\n";
  return kExitNormal;
}

int CheckSettings(CommandContext& context, bool json) {
  const std::string name = ShownArgument(context.file_name, context.utf8);
  std::string failure;
  const std::optional<Settings> settings = Load(context, failure);
  if (!settings && json) {
    context.out << "{\n  \"loads\": false,\n  \"failure\": " << JsonText(failure)
                << ",\n  \"survives_save\": false,\n  \"changed_by_save\": []\n}\n";
    return kExitFailure;
  }
  if (!settings) {
    context.out << name << ": does not load: " << failure << "\n";
    return kExitFailure;
  }
  const std::vector<int> changed = SettingsChangedBySave(*settings);
  if (json) {
    std::string names;
    for (int n : changed) names += (names.empty() ? "" : ", ") + JsonText(SettingKey(n));
    context.out << "{\n  \"loads\": true,\n  \"failure\": null,\n  \"survives_save\": "
                << (changed.empty() ? "true" : "false") << ",\n  \"changed_by_save\": [" << names
                << "]\n}\n";
    return changed.empty() ? kExitNormal : kExitFailure;
  }
  context.out << name << ": loads\n";
  for (int n = 1; n <= kSettingCount; ++n) {
    const bool kept = std::find(changed.begin(), changed.end(), n) == changed.end();
    context.out << NumberedName(n) << ": " << (kept ? "survives a save" : "would change on a save")
                << "\n";
  }
  return changed.empty() ? kExitNormal : kExitFailure;
}

int SetSettings(CommandContext& context, const std::vector<SettingChange>& changes,
                const SetOptions& options) {
  // Values are refused before the file is read: what can be stored does not depend on it.
  Settings wanted;
  for (const SettingChange& change : changes) {
    wanted[change.number] =
        Cp437FromArgument(change.value, change.utf8 || context.utf8).bytes.value_or("");
  }
  if (!AllStorable(context, wanted, changes)) return kExitUsage;

  bool create = options.create && Missing(context);
  Settings before;
  Settings after;
  std::vector<int> changed;
  const auto apply = [&](const Settings& current) {
    before = current;
    after = current;
    for (const SettingChange& given : changes) after[given.number] = wanted[given.number];
    changed.clear();
    for (int n = 1; n <= kSettingCount; ++n) {
      if (after[n] != before[n]) changed.push_back(n);
    }
  };
  std::string backup;
  int backup_error = 0;
  if (create && options.dry_run) {
    apply(Settings());
  } else {
    // Judged, and the backup made, under the save's lock: the backup holds exactly what
    // the save replaces.
    const SettingsChange change = [&](const Settings& current) -> std::optional<Settings> {
      apply(current);
      if (create) return after;
      if (changed.empty()) return std::nullopt;
      if (options.backup && !options.dry_run) {
        backup = KeepBackup(context.files, context.path, context.now(), backup_error);
        if (backup.empty()) return std::nullopt;
      }
      return after;
    };
    context.files.Forget();
    try {
      // A file another program makes meanwhile is changed as any other, not replaced.
      UpdateSettings(context.files, LockWait{context.lock_wait_milliseconds, {}}, change,
                     !options.dry_run, options.create ? &create : nullptr, context.path);
    } catch (const RunEnd& end) {
      Complain(context, context.file_name + ": " + FailureText(context, end));
      return kExitFailure;
    }
    if (backup_error != 0) {
      Complain(context, context.file_name + ": no backup made (" + std::strerror(backup_error) +
                            "): nothing written");
      return kExitFailure;
    }
    // Beside the file, named as the file is named in messages.
    if (!backup.empty()) backup = JoinPath(DirectoryOf(context.file_name), BaseNameOf(backup));
  }
  context.saved = (create || !changed.empty()) && !options.dry_run;

  if (options.json) {
    std::string names;
    for (int n : changed)
      names += (names.empty() ? "\"" : ", \"") + std::string(SettingKey(n)) + "\"";
    context.out << "{\n  \"changed\": " << (create || !changed.empty() ? "true" : "false")
                << ",\n  \"dry_run\": " << (options.dry_run ? "true" : "false")
                << ",\n  \"created\": " << (create ? "true" : "false")
                << ",\n  \"backup_file\": " << (backup.empty() ? "null" : JsonPath(backup))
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
  if (!create && changed.empty()) {
    context.out << name << " already holds these settings: nothing written\n";
  } else if (options.dry_run) {
    context.out << "dry run: " << name << (create ? " not created\n" : " not written\n");
  } else {
    context.out << name << (create ? " created\n" : " saved\n");
    if (!backup.empty()) {
      context.out << "the old one kept as " << ShownArgument(backup, context.utf8) << "\n";
    }
  }
  return kExitNormal;
}

}  // namespace dornake
