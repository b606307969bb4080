#pragma once

#include <string>
#include <string_view>

#include "setup/file_system.h"

namespace dornake {

// Makes the file `name` hold exactly `bytes`; a failure ends the run.
//
// The bytes go to a new file beside the old one, which is flushed to disk and renamed
// over it, so the file holds the old content or the new, whole, and no temporary file
// is left behind. A symbolic link stays a link: the file it leads to is replaced. The
// replaced file keeps its permission bits and, where the user may set them, its owner;
// a new file gets 0666 less the umask. A file the user may not write is left untouched.
// Two files are written in place instead, as there is nothing to rename over: one
// that is not a regular file (a device, a pipe), and one in a folder that refuses new
// entries.
void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes);

}  // namespace dornake
