#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "console/model/failure.h"
#include "setup/admin/command_line.h"
#include "setup/admin/text_out.h"
#include "setup/file/file_system.h"
#include "setup/file/file_lock.h"
#include "setup/file/settings_file.h"

namespace dornake {

// What --show, --check and --set work with: the file system, the file's name as messages
// give it, and where output and messages go.
struct CommandContext {
  FileSystem& files;
  std::string file_name;
  bool utf8 = false;  // whether the locale's character set is UTF-8
  TextOut out;
  TextOut err;
  std::function<std::time_t()> now;  // the time a backup is named after
  // How long --set waits for a lock another program holds on the file.
  std::int64_t lock_wait_milliseconds = kDefaultLockWaitMilliseconds;
  // Set once --set has saved the file: a failure after it must say so.
  bool saved = false;
  // The file the calls open, from the working directory: DORNAKE.CFG, or the one --file names.
  std::string path = std::string(SettingsFileName);
};

// How --show prints the settings.
enum class ShowFormat { Text, Json, Shell };

// How --set and --set-from save.
struct SetOptions {
  bool json = false;
  bool dry_run = false;
  bool create = false;  // a missing file is made, the settings not given empty
  bool backup = false;  // the old file is kept beside it when it changes
};

// Why an action failed, as it travels to the one place that tells it (TellFailure):
// where, the errno of the call that failed (0 where none did: a value refused, a file
// cut short), the lines a user reads, and the exit status it gives.
struct ActionFailure {
  FailureSite site;
  int error = 0;
  std::vector<std::string> lines;
  int status = kExitFailure;
};

// What an action gives: its exit status once its output is written, or its failure.
using ActionResult = std::variant<int, ActionFailure>;

// Each loads DORNAKE.CFG as the interactive run does.
ActionResult ShowSettings(CommandContext& context, ShowFormat format);
ActionResult GetSetting(CommandContext& context, int number, bool json);
// A file that does not load is the check's answer, on standard output, not a failure.
ActionResult CheckSettings(CommandContext& context, bool json);
// Loads the file under the save's lock, changes only the settings given, and saves;
// writes nothing when a value is refused or when the file already holds the values
// (judged under the lock, for a dry run too). With `create`, a missing file is made.
ActionResult SetSettings(CommandContext& context, const std::vector<SettingChange>& changes,
                         const SetOptions& options);

// Tells an action's failure, each line as Complain writes it; gives the exit status.
int Told(CommandContext& context, const ActionResult& result);

// Writes "dornake-setup: <message>" to the context's messages, with no control
// character reaching the terminal.
void Complain(CommandContext& context, std::string_view message);

}  // namespace dornake
