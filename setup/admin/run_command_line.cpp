#include "setup/admin/run_command_line.h"

#include <cerrno>
#include <cstring>

#include "console/model/failure.h"
#include "setup/admin/admin_commands.h"
#include "setup/admin/command_line.h"
#include "setup/admin/option_table.h"
#include "setup/admin/setting_names.h"
#include "setup/admin/settings_json.h"
#include "setup/file/file_io.h"
#include "setup/file/settings_file.h"

namespace dornake {

namespace {

using Action = CommandLine::Action;

int RunAction(const CommandLine& line, CommandContext& context) {
  switch (line.action) {
    case Action::Show:
      return Told(context, ShowSettings(context, line.shell  ? ShowFormat::Shell
                                                 : line.json ? ShowFormat::Json
                                                             : ShowFormat::Text));
    case Action::Get:
      return Told(context, GetSetting(context, line.get, line.json));
    case Action::Check:
      return Told(context, CheckSettings(context, line.json));
    case Action::Set:
      return Told(context, SetSettings(context, line.changes,
                                       {.json = line.json,
                                        .dry_run = line.dry_run,
                                        .create = line.create,
                                        .backup = line.backup}));
    default:
      return kExitFailure;
  }
}

// The changes of --set-from joined to those of --set; false, with the refusal told, when
// the file cannot be read or holds no such settings.
bool AddSetFrom(CommandLine& line, CommandLineSystem& system, CommandContext& context) {
  // An empty name means that the option was not given; the parser refuses "--set-from=".
  if (line.set_from.empty()) return true;
  const std::string shown = line.set_from == "-" ? "standard input" : "'" + line.set_from + "'";
  std::string text;
  if (const int read = system.read_input(line.set_from, text); read < 0) {
    Complain(context, "--set-from: cannot read " + shown + ": " + std::strerror(-read));
    return false;
  }
  JsonSettings json = ReadJsonSettings(text);
  if (!json.refusal.empty()) {
    Complain(context, "--set-from " + shown + ": " + json.refusal);
    return false;
  }
  for (const SettingChange& change : json.changes) {
    for (const SettingChange& given : line.changes) {
      // Settings are compared by number, so --set 7=.06 clashes with tax_percent in the file.
      if (given.number == change.number) {
        Complain(context, "--set-from " + shown + ": " + std::string(SettingKey(change.number)) +
                              " is given by --set too");
        return false;
      }
    }
    // Added only after the inner loop has ended, since growing the vector would invalidate that
    // loop's iterators.
    line.changes.push_back(change);
  }
  return true;
}

// Goes to the folder of each -C in turn; false, with the refusal told, where one can't be
// gone to. `folder` becomes where the program is then, as seen from where it started.
bool GoToFolders(const CommandLine& line, CommandLineSystem& system, CommandContext& context,
                 std::string& folder) {
  for (const std::string& directory : line.directories) {
    const int changed = system.change_directory(directory);
    if (changed < 0) {
      Complain(context, "cannot go to folder '" + directory + "': " + std::strerror(-changed));
      return false;
    }
    folder = directory.front() == '/' ? directory : JoinPath(folder, directory);
  }
  return true;
}

// `status` once the output is written; where it can't be, the failure is told instead.
int Flushed(CommandLineSystem& system, CommandContext& context, int status) {
  // The reason is known only when it is this flush that fails.
  const bool failed_before = !system.out;
  errno = 0;
  system.out.flush();
  if (system.out) return status;
  const int error = failed_before ? 0 : errno;
  std::string reason = "cannot write the output";
  if (error != 0) reason += std::string(": ") + std::strerror(error);
  // The file itself is saved: whoever reads the status must not save again blindly.
  if (context.saved) {
    reason = context.file_name + " saved, but " + reason;
  }
  Complain(context, reason);
  return kExitFailure;
}

// What the arguments ask for, in the folder -C leads to: the form, or an action on the
// file.
int RunInFolder(CommandLine& line, CommandLineSystem& system, CommandContext& context) {
  if (!AddSetFrom(line, system, context)) return kExitUsage;
  std::string folder;
  if (!GoToFolders(line, system, context, folder)) return kExitFailure;
  context.lock_wait_milliseconds =
      line.wait_seconds.value_or(NumberDefault(OptionId::Wait)) * std::int64_t{1000};
  if (line.action == Action::Interactive) {
    return system.run_interactive(context.lock_wait_milliseconds);
  }
  if (!line.file.empty()) context.path = line.file;
  context.file_name = context.path.front() == '/' ? context.path : JoinPath(folder, context.path);
  return Flushed(system, context, RunAction(line, context));
}

}  // namespace

int RunCommandLine(std::span<const std::string> arguments, CommandLineSystem& system) {
  CommandLine line = ParseCommandLine(arguments);
  CommandContext context{
      system.files, std::string(SettingsFileName), system.utf8, system.out, system.err, system.now};
  switch (line.action) {
    case Action::UsageError:
      Complain(context, line.error);
      system.err << "Try '" << ProgramName << " --help'\n";
      return kExitUsage;
    case Action::Help:
      system.out << HelpText();
      break;
    case Action::Version:
      system.out << VersionText();
      break;
    default:
      return RunInFolder(line, system, context);
  }
  system.out.flush();
  return system.out ? kExitNormal : kExitFailure;
}

}  // namespace dornake
