#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "setup/admin/command_line.h"
#include "setup/file/file_system.h"

namespace dornake {

// What --show, --check and --set work with: the file system (DORNAKE.CFG in its working
// directory), the file's name as messages give it, and where output and messages go.
struct CommandContext {
  FileSystem& files;
  std::string file_name;
  bool utf8 = false;  // whether the locale's character set is UTF-8
  std::ostream& out;
  std::ostream& err;
};

// Each loads DORNAKE.CFG as the interactive run does and gives the exit status.
int ShowSettings(CommandContext& context, bool json);
int CheckSettings(CommandContext& context);
// Changes the settings and saves them all at once, as the interactive run saves; writes
// nothing when a value is refused or when the settings already hold the values.
int SetSettings(CommandContext& context, const std::vector<SettingChange>& changes, bool json,
                bool dry_run);

// Writes "dornake-setup: <message>" to the context's messages, with no control
// character reaching the terminal.
void Complain(CommandContext& context, std::string_view message);

}  // namespace dornake
