/*
 * Passes each FileSystem operation to one POSIX call and folds errno into the return value, so a
 * caller needs only the result: negative is minus the errno, anything else is success. Nothing is
 * retried here; an interrupted call comes back as -EINTR for the caller to handle. The object
 * keeps no state of its own, and one instance serves the whole process.
 */
#include "setup/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace dornake {

namespace {

// The system call is evaluated as the argument, so errno is read before another call can change
// it. A failed open with ENOENT gives -ENOENT.
int Result(int value) {
  return value < 0 ? -errno : value;
}
ssize_t Result(ssize_t value) {
  return value < 0 ? -errno : value;
}

class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    return Result(::open(path.c_str(), flags, mode));
  }
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override {
    return Result(::read(fd, buffer.data(), buffer.size()));
  }
  ssize_t Write(int fd, std::span<const std::uint8_t> bytes) override {
    return Result(::write(fd, bytes.data(), bytes.size()));
  }
  int Sync(int fd) override { return Result(::fsync(fd)); }
  int Close(int fd) override { return Result(::close(fd)); }
  int Truncate(int fd, off_t length) override { return Result(::ftruncate(fd, length)); }
  int FileStatus(int fd, struct stat& status) override { return Result(::fstat(fd, &status)); }
  int ChangeMode(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }
  int ChangeOwner(int fd, uid_t owner, gid_t group) override {
    return Result(::fchown(fd, owner, group));
  }
  int PathStatus(const std::string& path, struct stat& status) override {
    return Result(::stat(path.c_str(), &status));
  }
  // Unlike PathStatus, describes a symbolic link itself, which lets a caller follow links one at a
  // time.
  int LinkStatus(const std::string& path, struct stat& status) override {
    return Result(::lstat(path.c_str(), &status));
  }
  int ReadLink(const std::string& path, std::string& target) override {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) return -errno;
    // A target that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) == sizeof buffer) return -ENAMETOOLONG;
    // readlink adds no terminating zero, so the length it returned must bound the copy. Success
    // gives 0, not that length.
    target.assign(buffer, static_cast<std::size_t>(length));
    return 0;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Result(::rename(from.c_str(), to.c_str()));
  }
  int Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }
  std::uint32_t ProcessId() override { return static_cast<std::uint32_t>(::getpid()); }
};

}  // namespace

// Built on the first call and shared by later ones; callers get a reference and must not delete
// it.
FileSystem& RealFileSystem() {
  static PosixFileSystem files;
  return files;
}

}  // namespace dornake
