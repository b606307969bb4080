#include "setup/admin/admin_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <variant>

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

// Why a failure happened: the errno of the call that failed, or what the step refused.
std::string Reason(const RunEnd& end) {
  if (end.site == failure_site::kNoWriteBit) return "its mode lets no one write it";
  if (end.site == failure_site::kLockWaitOver) return "another program holds a lock on it";
  if (end.site == failure_site::kLinkRefused) {
    return "a link in a folder anyone may write, neither the saver's nor the folder owner's";
  }
  if (end.site == failure_site::kCreateThroughLink) {
    return "a link to a missing file, and no file is made at the end of a link";
  }
  return end.error == 0 ? "" : std::strerror(end.error);
}

// The failure's words, and the reason beside them where there is one.
std::string FailureText(const RunEnd& end) {
  const std::string reason = Reason(end);
  return std::string(FailureWords(end.failure)) + (reason.empty() ? "" : " (" + reason + ")");
}

// The settings as the interactive run loads them, or how the load ended.
std::variant<Settings, RunEnd> Load(CommandContext& context) {
  Settings settings;
  try {
    LoadSettings(settings, context.files, context.path);
  } catch (const RunEnd& end) {
    return end;
  }
  return settings;
}

// A load or save that failed, as the user reads it.
ActionFailure FailureOf(const CommandContext& context, const RunEnd& end) {
  return {end.site, end.error, {context.file_name + ": " + FailureText(end)}};
}

// Whether the file is missing, and not a link to a missing file: what --create makes.
bool Missing(CommandContext& context) {
  struct stat status {};
  return context.files.LinkStatus(AT_FDCWD, context.path, status) == -ENOENT;
}

// A symbolic link to a missing file, through which --create makes nothing, dry run or not.
bool DanglingLink(CommandContext& context) {
  struct stat status {};
  return context.files.LinkStatus(AT_FDCWD, context.path, status) == 0 && S_ISLNK(status.st_mode) &&
         context.files.PathStatus(context.path, status) == -ENOENT;
}

// The eight settings as one JSON object, its lines indented by `indent`.
std::string JsonSettings(const Settings& settings, const std::string& indent) {
  JsonObject json(indent);
  for (int n = 1; n <= kSettingCount; ++n) json.Add(SettingKey(n), JsonText(settings[n]));
  return json.Text();
}

// The JSON names of settings, as a JSON array.
std::string JsonNames(const std::vector<int>& settings) {
  std::vector<std::string> names;
  for (int n : settings) names.push_back(JsonText(SettingKey(n)));
  return JsonList(names);
}

std::string Quoted(CommandContext& context, const std::string& value) {
  return "\"" + ShownSetting(value, context.utf8) + "\"";
}

// The refusal of every change that cannot be stored; none when each can.
std::vector<std::string> Refusals(CommandContext& context, const Settings& wanted,
                                  const std::vector<SettingChange>& changes) {
  std::vector<std::string> refusals;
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
    refusals.push_back(std::string(SettingKey(change.number)) + ": refused: " + reason);
  }
  if (!refusals.empty()) return refusals;
  // Each value comes back alone; the values together must too.
  for (int n : SettingsChangedBySave(wanted)) {
    refusals.push_back(std::string(SettingKey(n)) + ": refused: a save would not keep it as it is");
  }
  return refusals;
}

// What --set found and made of the file.
struct SetOutcome {
  SetOutcome(const Settings& wanted_values, const std::vector<SettingChange>& given)
      : wanted(wanted_values), changes(given) {}

  const Settings& wanted;
  const std::vector<SettingChange>& changes;
  Settings before;
  Settings after;
  std::vector<int> changed;
  bool created = false;
  std::string backup;  // the backup's name as the messages give it, once made

  void Apply(const Settings& current) {
    before = current;
    after = current;
    for (const SettingChange& given : changes) after[given.number] = wanted[given.number];
    changed.clear();
    for (int n = 1; n <= kSettingCount; ++n) {
      if (after[n] != before[n]) changed.push_back(n);
    }
  }
};

// Judges the change under the save's lock and saves it; the backup is made under the
// same lock, once the save is known to be possible, from the old file's own descriptor.
// The failure of the save or of the backup, or none.
std::optional<ActionFailure> Save(CommandContext& context, const SetOptions& options,
                                  SetOutcome& outcome) {
  const SettingsChange change = [&](const Settings& current,
                                    bool making) -> std::optional<Settings> {
    outcome.created = making;
    outcome.Apply(current);
    if (!outcome.created && outcome.changed.empty()) return std::nullopt;
    return outcome.after;
  };
  int backup_error = 0;
  const KeepOld keep_old = [&](int folder, const std::string& name, int fd,
                               const struct stat& old) {
    const Backup backup = KeepBackup(context.files, folder, name, fd, old, context.now());
    backup_error = backup.error;
    // Beside the file, named as the file is named in messages.
    if (!backup.name.empty())
      outcome.backup = JoinPath(DirectoryOf(context.file_name), BaseNameOf(backup.name));
    return backup.error == 0;
  };
  try {
    // A file another program makes meanwhile is changed as any other, not replaced.
    UpdateSettings(context.files, LockWait{context.lock_wait_milliseconds, {}}, change,
                   !options.dry_run, options.create,
                   options.backup && !options.dry_run ? keep_old : KeepOld(), context.path);
  } catch (const RunEnd& end) {
    ActionFailure failure = FailureOf(context, end);
    if (!outcome.backup.empty()) failure.lines.push_back("the old one kept as " + outcome.backup);
    return failure;
  }
  if (backup_error == 0) return std::nullopt;
  return ActionFailure{{},
                       backup_error,
                       {context.file_name + ": no backup made (" + std::strerror(backup_error) +
                        "): nothing written"}};
}

void WriteJson(CommandContext& context, const SetOptions& options, const SetOutcome& outcome) {
  context.out << JsonObject()
                     .Add("changed", JsonTruth(outcome.created || !outcome.changed.empty()))
                     .Add("dry_run", JsonTruth(options.dry_run))
                     .Add("created", JsonTruth(outcome.created))
                     .Add("backup_file", outcome.backup.empty() ? "null" : JsonBytes(outcome.backup))
                     .Add("changed_settings", JsonNames(outcome.changed))
                     .Add("before", JsonSettings(outcome.before, "  "))
                     .Add("after", JsonSettings(outcome.after, "  "))
                     .Text()
              << "\n";
}

void WriteText(CommandContext& context, const SetOptions& options, const SetOutcome& outcome) {
  const std::string name = ShownArgument(context.file_name, context.utf8);
  for (int n : outcome.changed) {
    context.out << NumberedName(n) << ": " << Quoted(context, outcome.before[n]) << " -> "
                << Quoted(context, outcome.after[n]) << "\n";
  }
  if (!outcome.created && outcome.changed.empty()) {
    context.out << name << " already holds these settings: nothing written\n";
  } else if (options.dry_run) {
    context.out << "dry run: " << name << (outcome.created ? " not created\n" : " not written\n");
  } else {
    context.out << name << (outcome.created ? " created\n" : " saved\n");
    if (!outcome.backup.empty()) {
      context.out << "the old one kept as " << ShownArgument(outcome.backup, context.utf8) << "\n";
    }
  }
}

}  // namespace

// Callers pass names and values raw; the whole message is made printable here, in one place.
void Complain(CommandContext& context, std::string_view message) {
  context.err << ProgramName << ": " << ShownArgument(message, context.utf8) << "\n";
}

int Told(CommandContext& context, const ActionResult& result) {
  const ActionFailure* failure = std::get_if<ActionFailure>(&result);
  if (failure == nullptr) return std::get<int>(result);
  for (const std::string& line : failure->lines) Complain(context, line);
  return failure->status;
}

ActionResult ShowSettings(CommandContext& context, ShowFormat format) {
  const std::variant<Settings, RunEnd> loaded = Load(context);
  if (const RunEnd* end = std::get_if<RunEnd>(&loaded)) return FailureOf(context, *end);
  const Settings& settings = std::get<Settings>(loaded);
  if (format == ShowFormat::Json) {
    context.out << JsonSettings(settings, "") << "\n";
    return kExitNormal;
  }
  if (format == ShowFormat::Shell) {
    for (int n = 1; n <= kSettingCount; ++n) {
      context.out << SettingKey(n) << "=" << ShellText(settings[n], context.utf8) << "\n";
    }
    return kExitNormal;
  }
  for (int n = 1; n <= kSettingCount; ++n) {
    context.out << NumberedName(n) << ": " << ShownSetting(settings[n], context.utf8) << "\n";
  }
  return kExitNormal;
}

ActionResult GetSetting(CommandContext& context, int number, bool json) {
  const std::variant<Settings, RunEnd> loaded = Load(context);
  if (const RunEnd* end = std::get_if<RunEnd>(&loaded)) return FailureOf(context, *end);
  const std::string& value = std::get<Settings>(loaded)[number];
  context.out << (json ? JsonText(value) : ShownSetting(value, context.utf8)) << "\n";
  return kExitNormal;
}

ActionResult CheckSettings(CommandContext& context, bool json) {
  const std::string name = ShownArgument(context.file_name, context.utf8);
  const std::variant<Settings, RunEnd> loaded = Load(context);
  const RunEnd* end = std::get_if<RunEnd>(&loaded);
  const std::string failure = end != nullptr ? FailureText(*end) : "";
  const Settings* settings = std::get_if<Settings>(&loaded);
  if (!settings && json) {
    context.out << JsonObject()
                       .Add("loads", JsonTruth(false))
                       .Add("failure", JsonText(failure))
                       .Add("survives_save", JsonTruth(false))
                       .Add("changed_by_save", JsonList({}))
                       .Text()
                << "\n";
    return kExitFailure;
  }
  if (!settings) {
    context.out << name << ": does not load: " << failure << "\n";
    return kExitFailure;
  }
  const std::vector<int> changed = SettingsChangedBySave(*settings);
  if (json) {
    context.out << JsonObject()
                       .Add("loads", JsonTruth(true))
                       .Add("failure", "null")
                       .Add("survives_save", JsonTruth(changed.empty()))
                       .Add("changed_by_save", JsonNames(changed))
                       .Text()
                << "\n";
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

ActionResult SetSettings(CommandContext& context, const std::vector<SettingChange>& changes,
                         const SetOptions& options) {
  // Values are refused before the file is read: what can be stored does not depend on it.
  Settings wanted;
  for (const SettingChange& change : changes) {
    wanted[change.number] =
        Cp437FromArgument(change.value, change.utf8 || context.utf8).bytes.value_or("");
  }
  if (std::vector<std::string> refusals = Refusals(context, wanted, changes); !refusals.empty()) {
    return ActionFailure{{}, 0, std::move(refusals), kExitUsage};
  }
  if (options.create && DanglingLink(context)) {
    return FailureOf(context, RunEnd{RunEnd::Kind::Failure,
                                     static_cast<int>(Failure::PathFileAccessError),
                                     failure_site::kCreateThroughLink});
  }
  SetOutcome outcome(wanted, changes);
  outcome.created = options.create && Missing(context);
  if (outcome.created && options.dry_run) {
    outcome.Apply(Settings());
  } else if (std::optional<ActionFailure> failure = Save(context, options, outcome)) {
    return *failure;
  }
  const bool changed = outcome.created || !outcome.changed.empty();
  context.saved = changed && !options.dry_run;
  if (options.json) {
    WriteJson(context, options, outcome);
  } else {
    WriteText(context, options, outcome);
  }
  return kExitNormal;
}

}  // namespace dornake
