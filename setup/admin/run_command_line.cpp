#include "setup/admin/run_command_line.h"

#include <cerrno>
#include <cstring>

#include "console/model/failure.h"
#include "setup/admin/admin_commands.h"
#include "setup/admin/command_line.h"
#include "setup/file/file_io.h"
#include "setup/file/settings_file.h"

namespace dornake {

namespace {

using Action = CommandLine::Action;

int RunAction(const CommandLine& line, CommandContext& context) {
  switch (line.action) {
    case Action::Show:
      return ShowSettings(context, line.json);
    case Action::Check:
      return CheckSettings(context);
    case Action::Set:
      return SetSettings(context, line.changes, line.json, line.dry_run);
    default:
      return kExitFailure;
  }
}

}  // namespace

int RunCommandLine(std::span<const std::string> arguments, CommandLineSystem& system) {
  const CommandLine line = ParseCommandLine(arguments);
  CommandContext context{system.files, std::string(SettingsFileName), system.utf8, system.out,
                         system.err};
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
    default: {
      std::string folder;
      for (const std::string& directory : line.directories) {
        const int changed = system.change_directory(directory);
        if (changed < 0) {
          Complain(context, "cannot go to folder '" + directory + "': " + std::strerror(-changed));
          return kExitFailure;
        }
        folder = directory.front() == '/' ? directory : JoinPath(folder, directory);
      }
      if (line.wait_seconds) context.lock_wait_milliseconds = *line.wait_seconds * 1000LL;
      if (line.action == Action::Interactive) {
        return system.run_interactive(context.lock_wait_milliseconds);
      }
      context.file_name = JoinPath(folder, context.file_name);
      const int status = RunAction(line, context);
      // The reason is known only when it is this flush that fails.
      const bool failed_before = !system.out;
      errno = 0;
      system.out.flush();
      if (!system.out) {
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
      return status;
    }
  }
  system.out.flush();
  return system.out ? kExitNormal : kExitFailure;
}

}  // namespace dornake
