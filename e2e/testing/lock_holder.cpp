/*
 * Takes a lock in a forked child, so that the program under test meets it as one held by another
 * process. Two pipes join parent and child: one brings back a single byte, 'y' or 'n', for whether
 * the lock was taken, and the other keeps the child waiting until its write end is closed. The
 * child's exit then drops the lock.
 */
#include "e2e/testing/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace dornake::e2e {

namespace {

bool Lock(int fd, LockKind kind, bool exclusive) {
  // Start and length stay zero, which with SEEK_SET covers the file from its first byte to its
  // end, however far it grows. F_OFD_SETLK also demands that l_pid be zero.
  struct flock whole {};
  whole.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  whole.l_whence = SEEK_SET;
  switch (kind) {
    case LockKind::Posix:
      return ::fcntl(fd, F_SETLK, &whole) == 0;
    case LockKind::OpenFileDescription:
      return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
    case LockKind::Flock:
      return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  }
  return false;
}

}  // namespace

const char* LockName(LockKind kind) {
  switch (kind) {
    case LockKind::Posix:
      return "POSIX record lock";
    case LockKind::OpenFileDescription:
      return "OFD lock";
    case LockKind::Flock:
      return "flock lock";
  }
  return "?";
}

LockHolder::LockHolder(const std::string& path, LockKind kind, bool exclusive) {
  int ready[2];
  int release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    // A write lock by fcntl needs a descriptor open for writing, a read lock one open for reading.
    const int fd = ::open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
    const char answer = fd >= 0 && Lock(fd, kind, exclusive) ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    char byte;
    // Until the test closes its end, or ends.
    while (::read(release[0], &byte, 1) != 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char answer = 'n';
  // If the child ends without answering, read returns 0, because the parent has already closed its
  // own write end, and holding_ stays false.
  holding_ = child_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
}

LockHolder::~LockHolder() {
  Release();
}

void LockHolder::Release() {
  // Closing comes before waitpid: the child ends only at the pipe's end of file, so the other
  // order would wait for ever. The reset values make a second call, such as the destructor's, do
  // nothing.
  if (release_ >= 0) ::close(release_);
  release_ = -1;
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
  child_ = -1;
  holding_ = false;
}

bool Sleeping(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(file);
    std::string call;
    if (!(in >> call)) return false;  // gone
    // "running" while it runs, else the number of the call it is in.
    if (call == std::to_string(SYS_clock_nanosleep) || call == std::to_string(SYS_nanosleep)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace dornake::e2e
