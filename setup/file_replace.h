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
// replaced file keeps its permission bits, owner and group; a new file gets 0666 less
// the umask. A file the user may not write is left untouched. Some files are written in
// place instead, as a rename over them would not do: one that is not a regular file (a
// device, a pipe), one in a folder that refuses new entries, one with a second name (a
// hard link), and one whose owner or group the user may not give a new file.
void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes);

}  // namespace dornake
