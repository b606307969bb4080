#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "setup/file/file_system.h"

namespace dornake {

// The name of the backup of `file` made at `now`, as Ansible's modules name theirs:
// "DORNAKE.CFG.2026-12-25@19:30:00~" (local time); a second backup within the same
// second is "DORNAKE.CFG.2026-12-25@19:30:00.1~", and so on.
std::string BackupName(const std::string& file, std::time_t now, std::uint64_t attempt);

// A backup made, or why none was.
struct Backup {
  std::string name;  // empty when none was made
  int error = 0;     // the errno of the call that failed
};

// Copies the old file, open and locked at `old_fd` with status `old`, to a new file
// beside `file`, flushed to disk: the bytes as the save's own descriptor reads them,
// never the name opened again. The copy is made under a temporary name and takes the
// backup's name only once whole; a name someone else has taken is passed over.
//
// It has the old file's owner and group where the saver may give them (root may), its
// extended attributes (its ACL among them) and its permission bits without set-user-ID,
// set-group-ID and sticky. It is never more readable than the old file: a group that
// can't be kept gets no permission, and where the ACL can't be copied the folder's
// default ACL is taken off and only the owner's permission is kept.
// `file` is the old file's name within the folder open at `folder`, the backup's name
// one within it too.
Backup KeepBackup(FileSystem& files, int folder, const std::string& file, int old_fd,
                  const struct stat& old, std::time_t now);

}  // namespace dornake
