#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace dornake::e2e {

// The kinds of lock another program may hold on DORNAKE.CFG.
enum class LockKind { Posix, OpenFileDescription, Flock };
const char* LockName(LockKind kind);

// Another program holding a lock of one kind on a file: a child process that takes it,
// tells, and keeps it until released (or until the holder goes out of scope).
class LockHolder {
 public:
  LockHolder(const std::string& path, LockKind kind, bool exclusive = true);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether the child holds the lock (it could not take it otherwise).
  bool holding() const { return holding_; }
  // The child lets go of the lock and ends; waits for that.
  void Release();

 private:
  pid_t child_ = -1;
  int release_ = -1;  // closed to let go
  bool holding_ = false;
};

// Waits until process `pid` sleeps (clock_nanosleep), as the save does between its tries
// for a lock; false if it has not within `timeout` or has ended.
bool Sleeping(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace dornake::e2e
