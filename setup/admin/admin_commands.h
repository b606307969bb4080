#pragma once

#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/admin/command_line.h"
#include "setup/admin/failure_reason.h"

namespace dornake {

// What --show, --check and --set work with: the file system (DORNAKE.CFG in its working
// directory), the file's name as messages give it, and where output and messages go.
struct CommandContext {
  ReasonFileSystem& files;
  std::string file_name;
  bool utf8 = false;  // whether the locale's character set is UTF-8
  std::ostream& out;
  std::ostream& err;
  std::function<std::time_t()> now;  // the time a backup is named after
};

// How --set and --set-from save.
struct SetOptions {
  bool json = false;
  bool dry_run = false;
  bool create = false;  // a missing file is made, the settings not given empty
  bool backup = false;  // the old file is kept beside it when it changes
};

// Each loads DORNAKE.CFG as the interactive run does and gives the exit status.
int ShowSettings(CommandContext& context, bool json);
int GetSetting(CommandContext& context, int number, bool json);
int CheckSettings(CommandContext& context, bool json);
// Changes the settings and saves them all at once, as the interactive run saves; writes
// nothing when a value is refused or when the settings already hold the values.
int SetSettings(CommandContext& context, const std::vector<SettingChange>& changes,
                const SetOptions& options);

// Writes "dornake-setup: <message>" to the context's messages, with no control
// character reaching the terminal.
void Complain(CommandContext& context, std::string_view message);

}  // namespace dornake
