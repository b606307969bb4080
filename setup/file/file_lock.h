#pragma once

#include <cstdint>
#include <functional>

#include "setup/file/file_system.h"

namespace dornake {

// How long a save waits for DORNAKE.CFG while another program holds a lock on it.
inline constexpr std::int64_t kDefaultLockWaitMilliseconds = 5000;

// The wait for the file's locks: how long at most (0: not at all), and what to do between
// tries (the form looks for a break typed meanwhile; that may end the run).
struct LockWait {
  std::int64_t milliseconds = kDefaultLockWaitMilliseconds;
  std::function<void()> meanwhile;
};

// Locks the whole open file `fd` twice, with an OFD lock (fcntl) and an flock lock, so
// that programs that use either kind wait for this one and it for them; exclusive to
// write the file, shared to read it. Where the file system has no such lock the file is
// used without it. While another holds a lock in the way, it tries again until the wait
// is over, and then ends the run with "Permission denied", the file untouched. It never
// holds one lock while it waits for the other. Both go when the descriptor is closed.
void LockFile(FileSystem& files, int fd, bool exclusive, const LockWait& wait);

}  // namespace dornake
