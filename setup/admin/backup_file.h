#pragma once

#include <ctime>
#include <string>

#include "setup/file/file_system.h"

namespace dornake {

// The name of the backup of `file` made at `now`, as Ansible's modules name theirs:
// "DORNAKE.CFG.2026-12-25@19:30:00~" (local time); a second backup within the same
// second is "DORNAKE.CFG.2026-12-25@19:30:00.1~", and so on.
std::string BackupName(const std::string& file, std::time_t now, int attempt);

// Copies the bytes of `file` to a new file of that name beside it, with the old file's
// permission bits, flushed to disk. Gives its name; or an empty name and `error` the
// errno of what failed, and no backup left behind.
std::string KeepBackup(FileSystem& files, const std::string& file, std::time_t now, int& error);

}  // namespace dornake
