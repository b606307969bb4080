#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dornake {

// The file calls of the settings file, behind a seam that tests can fault. Each call is
// one POSIX call; it gives its result, or minus the errno of its failure, and leaves
// errno alone. Nothing is retried here: the callers decide what a failure means.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2): a descriptor.
  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  // read(2), write(2): a byte count.
  virtual ssize_t Read(int fd, std::span<std::uint8_t> buffer) = 0;
  virtual ssize_t Write(int fd, std::span<const std::uint8_t> bytes) = 0;
  virtual int Sync(int fd) = 0;
  // The descriptor is released even when this fails, as close(2) does on Linux.
  virtual int Close(int fd) = 0;
  virtual int Truncate(int fd, off_t length) = 0;
  // pwrite(2): a byte count.
  virtual ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) = 0;
  // fallocate(2) of the first `length` bytes, keeping the file's size: the room that
  // writes up to that length will need, taken before any of them is made.
  virtual int Reserve(int fd, off_t length) = 0;
  // getrlimit(2) of RLIMIT_FSIZE: the longest file this process may write.
  virtual int SizeLimit(rlim_t& limit) = 0;
  // pread(2): a byte count.
  virtual ssize_t ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) = 0;
  // fcntl(2) F_OFD_SETLK: a lock on the whole file for the open file description,
  // exclusive or shared; never waits (EAGAIN while another holds a lock in the way).
  // Released by UnlockRecord or when the descriptor is closed.
  virtual int LockRecord(int fd, bool exclusive) = 0;
  virtual int UnlockRecord(int fd) = 0;
  // flock(2) with LOCK_NB, exclusive or shared: EWOULDBLOCK while another holds one.
  virtual int LockWhole(int fd, bool exclusive) = 0;
  // ioctl(2) FS_IOC_GETFLAGS and FS_IOC_SETFLAGS: the attributes chattr(1) sets.
  virtual int GetFlags(int fd, int& flags) = 0;
  virtual int SetFlags(int fd, int flags) = 0;
  virtual int FileStatus(int fd, struct stat& status) = 0;
  virtual int ChangeMode(int fd, mode_t mode) = 0;
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
  // flistxattr(2): the names of the extended attributes, each ended by a byte 0 (two
  // calls, the first asking for the size). fgetxattr(2), fsetxattr(2), fremovexattr(2).
  virtual int ListAttributes(int fd, std::string& names) = 0;
  virtual int GetAttribute(int fd, const std::string& name, std::string& value) = 0;
  virtual int SetAttribute(int fd, const std::string& name, const std::string& value) = 0;
  virtual int RemoveAttribute(int fd, const std::string& name) = 0;
  // stat(2) and lstat(2).
  virtual int PathStatus(const std::string& path, struct stat& status) = 0;
  virtual int LinkStatus(const std::string& path, struct stat& status) = 0;
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // renameat2(2) with RENAME_NOREPLACE: EEXIST when `to` exists.
  virtual int RenameNew(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The names in a folder (readdir(3)), "." and ".." left out.
  virtual int ListFolder(const std::string& path, std::vector<std::string>& names) = 0;
  // fcntl(2) F_DUPFD_CLOEXEC: a second descriptor of the same open file, which keeps its
  // flock(2) lock after the first is closed.
  virtual int Duplicate(int fd) = 0;
  // Tells the temporary files of concurrent runs apart.
  virtual std::uint32_t ProcessId() = 0;
  // geteuid(2): whose links may be followed in a folder others may write.
  virtual uid_t EffectiveUser() = 0;
  // A steady clock in milliseconds, and a sleep on it: the wait for another's lock.
  virtual std::int64_t Milliseconds() = 0;
  virtual void Sleep(std::int64_t milliseconds) = 0;
};

FileSystem& RealFileSystem();

}  // namespace dornake
