#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "setup/file/file_lock.h"
#include "setup/file/file_system.h"

namespace dornake {

// What a save writes, decided under its lock: given the old file's descriptor (-1 where
// there is none) to read it as it is then, the new bytes, or nothing to write nothing.
// It may end the run (a file that does not load, say): nothing is written then.
using NewBytes = std::function<std::optional<std::string>(int old_fd)>;

// Called under the lock once the save is known to be possible, before the file is
// changed: with the folder of the name as the save was given it (held open, or AT_FDCWD)
// and its last name there, the old file's locked descriptor and status. False writes
// nothing.
using KeepOld =
    std::function<bool(int folder, const std::string& name, int old_fd, const struct stat& old)>;

// What a save does beside writing the bytes.
struct SaveRules {
  KeepOld keep_old;
  // Whether a missing file at the end of a symbolic link is made, or refused.
  bool create_through_link = true;
};

// Makes the file `name` hold exactly the bytes `new_bytes` gives; a failure ends the run,
// and leaves the file holding its old content, whole.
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
// one whose owner, group, extended or chattr attributes the new file could not be given,
// one in a folder that would keep the new file's name for ever (chattr +a), one where no
// new file can be made or written (no room, no free inode, no permission, no free name),
// one the rename can't replace (a mount point). A file with no write permission for
// anyone is refused to root as well. A file the user may not write is still read: `new_bytes`
// decides, and nothing to write is no failure.
//
// Runs that save the same file take turns: each holds exclusive locks on the old file
// (see LockFile) from before `new_bytes` reads it until its new content is in place.
// Temporary files of killed runs are removed on the way. A symbolic link is followed as
// the kernel's fs.protected_symlinks allows (see MayFollow), whatever the machine says.
// Each folder on the way is opened once (PlaceOf) and every later call names the file
// within it, so a folder swapped for a link meanwhile leads nowhere else.
void ReplaceFile(FileSystem& files, const std::string& name, const NewBytes& new_bytes,
                 const LockWait& wait, const SaveRules& rules = {});

// The same with bytes known beforehand, whatever the file holds.
void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes,
                 const LockWait& wait = {});

// Opens the file `name` for reading under shared locks and gives `read` its descriptor.
void ReadLocked(FileSystem& files, const std::string& name, const std::function<void(int)>& read,
                const LockWait& wait);

}  // namespace dornake
