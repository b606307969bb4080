#pragma once

#include <string>
#include <string_view>

#include "setup/file/file_system.h"

namespace dornake {

// Makes the file `name` hold exactly `bytes`; a failure ends the run, and leaves the file
// holding its old content, whole.
//
// The bytes go to a new file beside the old one, which is flushed to disk, renamed over
// it and its folder flushed, so the file holds the old content or the new, whole, and no
// temporary file is left behind. A symbolic link stays a link: the file it leads to is
// replaced. The replaced file keeps its permission bits, owner, group and extended
// attributes (its ACL and security label among them); a new file gets 0666 less the
// umask. A file the user may not write is left untouched, and so is anything but a
// regular file (a FIFO, a device, a socket), which is not even opened.
//
// Some files are written in place instead (WriteInPlace), as a rename over them would not
// do: one in a folder that refuses new entries, one with a second name (a hard link), and
// one whose owner, group or attributes the new file could not be given. Runs that save
// the same file take turns: each holds an exclusive lock on the old file from before its
// first write until its new content is in place.
void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes);

}  // namespace dornake
