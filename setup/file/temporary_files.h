#pragma once

#include <string>

#include "setup/file/file_system.h"

namespace dornake {

// The new content's file beside `target`, named ".NAME.PID-N" (PID in hexadecimal): a
// descriptor or minus the errno of its creation; `path` is its name.
int CreateTemporary(FileSystem& files, const std::string& target, mode_t mode, std::string& path);

// Removes the temporary files of that naming beside `target` whose process is gone: a
// save killed between writing its new file and renaming it leaves one. Those of a process
// still running, and anything else, stay; a file that can't be removed stays too.
void RemoveLeftovers(FileSystem& files, const std::string& target);

}  // namespace dornake
