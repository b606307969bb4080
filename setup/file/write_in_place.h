#pragma once

#include <sys/stat.h>

#include <string_view>

#include "setup/file/file_io.h"
#include "setup/file/file_system.h"

namespace dornake {

// Makes the regular file open (for reading and writing) in `file` hold exactly `bytes`,
// in place: the same file, under every name it has. `old` is its status. A failure ends
// the run with the file still holding its old content, whole:
// - the size limit of the process is checked and the room for the new content reserved
//   before the first byte is written, so a full disk or a file too large is met while
//   nothing has changed;
// - the old bytes that the new ones overwrite are kept, and put back when a write, the
//   flush or the truncation fails after all (a file system that cannot reserve room).
// The new content is flushed to disk before the file is cut to its length: bytes left
// after the eighth line by a power cut in between are never read. Closes `file`.
void WriteInPlace(FileSystem& files, Descriptor& file, const struct stat& old,
                  std::string_view bytes);

}  // namespace dornake
