#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dornake {

// The file calls that need nothing of a test's own, one line each: the result's type,
// the name, the name a test's log gives the call, the parameters, and the arguments that
// pass them on. FileSystem declares them; a test's file system (FaultyFileSystem) makes
// each fail or passes it on from this table alone, so a call added here needs only its
// POSIX form in file_system.cpp beside it.
#define DORNAKE_FILE_CALLS(X)                                                                  \
  X(int, Sync, "fsync", (int fd), (fd))                                                        \
  X(int, Truncate, "ftruncate", (int fd, off_t length), (fd, length))                          \
  /* fallocate(2) of the first `length` bytes, keeping the file's size: the room that */       \
  /* writes up to that length will need, taken before any of them is made. */                  \
  X(int, Reserve, "fallocate", (int fd, off_t length), (fd, length))                           \
  /* fcntl(2) F_OFD_SETLK: a lock on the whole file for the open file description, */          \
  /* exclusive or shared; never waits (EAGAIN while another holds a lock in the way). */       \
  /* Released by UnlockRecord or when the descriptor is closed. */                             \
  X(int, LockRecord, "fcntl", (int fd, bool exclusive), (fd, exclusive))                       \
  X(int, UnlockRecord, "fcntl-unlock", (int fd), (fd))                                         \
  /* flock(2) with LOCK_NB, exclusive or shared: EWOULDBLOCK while another holds one. */       \
  X(int, LockWhole, "flock", (int fd, bool exclusive), (fd, exclusive))                        \
  /* ioctl(2) FS_IOC_GETFLAGS and FS_IOC_SETFLAGS: the attributes chattr(1) sets. */           \
  X(int, GetFlags, "getflags", (int fd, int& flags), (fd, flags))                              \
  X(int, SetFlags, "setflags", (int fd, int flags), (fd, flags))                               \
  X(int, FileStatus, "fstat", (int fd, struct stat& status), (fd, status))                     \
  X(int, ChangeMode, "fchmod", (int fd, mode_t mode), (fd, mode))                              \
  X(int, ChangeOwner, "fchown", (int fd, uid_t owner, gid_t group), (fd, owner, group))        \
  /* flistxattr(2): the names of the extended attributes, each ended by a byte 0 (two */       \
  /* calls, the first asking for the size). fgetxattr(2), fsetxattr(2), fremovexattr(2). */    \
  X(int, ListAttributes, "flistxattr", (int fd, std::string& names), (fd, names))              \
  X(int, GetAttribute, "fgetxattr", (int fd, const std::string& name, std::string& value),     \
    (fd, name, value))                                                                         \
  X(int, SetAttribute, "fsetxattr", (int fd, const std::string& name, const std::string& value), \
    (fd, name, value))                                                                         \
  X(int, RemoveAttribute, "fremovexattr", (int fd, const std::string& name), (fd, name))       \
  /* The calls on names: each name taken within the folder open at `folder` (AT_FDCWD: */     \
  /* the working folder), never by a path from elsewhere. fstatat(2), with */                  \
  /* AT_SYMLINK_NOFOLLOW for LinkStatus. */                                                    \
  X(int, PathStatus, "stat", (int folder, const std::string& path, struct stat& status),       \
    (folder, path, status))                                                                    \
  X(int, LinkStatus, "lstat", (int folder, const std::string& path, struct stat& status),      \
    (folder, path, status))                                                                    \
  X(int, ReadLink, "readlink", (int folder, const std::string& path, std::string& target),     \
    (folder, path, target))                                                                    \
  /* renameat(2) within the one folder. */                                                     \
  X(int, Rename, "rename", (int folder, const std::string& from, const std::string& to),       \
    (folder, from, to))                                                                        \
  /* renameat2(2) with RENAME_NOREPLACE: EEXIST when `to` exists. */                           \
  X(int, RenameNew, "renameat2", (int folder, const std::string& from, const std::string& to), \
    (folder, from, to))                                                                        \
  X(int, Unlink, "unlink", (int folder, const std::string& path), (folder, path))              \
  /* The names in a folder (readdir(3)), "." and ".." left out. */                             \
  X(int, ListFolder, "readdir",                                                                \
    (int folder, const std::string& path, std::vector<std::string>& names),                    \
    (folder, path, names))

// The file calls of the settings file, behind a seam that tests can fault. Each call is
// one POSIX call; it gives its result, or minus the errno of its failure, and leaves
// errno alone. Nothing is retried here: the callers decide what a failure means.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

#define DORNAKE_FILE_CALL(type, name, logged, parameters, arguments) \
  virtual type name parameters = 0;
  DORNAKE_FILE_CALLS(DORNAKE_FILE_CALL)
#undef DORNAKE_FILE_CALL

  // The calls a test's file system treats each in its own way.
  // openat(2) within `folder`, as the calls on names: a descriptor.
  virtual int Open(int folder, const std::string& path, int flags, mode_t mode) = 0;
  // read(2), write(2), pread(2), pwrite(2): a byte count.
  virtual ssize_t Read(int fd, std::span<std::uint8_t> buffer) = 0;
  virtual ssize_t Write(int fd, std::span<const std::uint8_t> bytes) = 0;
  virtual ssize_t ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) = 0;
  virtual ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) = 0;
  // The descriptor is released even when this fails, as close(2) does on Linux.
  virtual int Close(int fd) = 0;
  // fcntl(2) F_DUPFD_CLOEXEC: a second descriptor of the same open file, which keeps its
  // flock(2) lock after the first is closed.
  virtual int Duplicate(int fd) = 0;
  // getrlimit(2) of RLIMIT_FSIZE: the longest file this process may write.
  virtual int SizeLimit(rlim_t& limit) = 0;

  // Tells the temporary files of concurrent runs apart.
  virtual std::uint32_t ProcessId() = 0;
  // geteuid(2): whose links may be followed in a folder others may write.
  virtual uid_t EffectiveUser() = 0;
  // A steady clock in milliseconds, and a sleep on it: the wait for another's lock.
  virtual std::int64_t Milliseconds() = 0;
  virtual void Sleep(std::int64_t milliseconds) = 0;

  // stat(2) of a name in the working folder.
  int PathStatus(const std::string& path, struct stat& status) {
    return PathStatus(AT_FDCWD, path, status);
  }
};

FileSystem& RealFileSystem();

}  // namespace dornake
