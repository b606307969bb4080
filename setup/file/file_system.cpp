#include "setup/file/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace dornake {

namespace {

// The system call is evaluated as the argument, so errno is read right after it: an open that
// fails with ENOENT (2) gives -2. The second overload keeps a byte count at its full width.
int Result(int value) {
  return value < 0 ? -errno : value;
}
ssize_t Result(ssize_t value) {
  return value < 0 ? -errno : value;
}

// A list or value whose size is asked first: it may grow between the two calls, and is
// then asked again.
template <typename Call>
int Sized(std::string& out, Call call) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return -errno;
    out.resize(static_cast<std::size_t>(size));
    const ssize_t got = call(out.data(), out.size());
    if (got >= 0) {
      // The data may also have shrunk: 10 bytes asked for and 6 received leave a string of 6.
      out.resize(static_cast<std::size_t>(got));
      return 0;
    }
    // ERANGE means the data outgrew the buffer: sized at 10 bytes, then found to be 14, it is
    // asked for again on the next pass. Eight passes bound the loop, so data that keeps growing
    // ends in -ERANGE.
    if (errno != ERANGE) return -errno;
  }
  return -ERANGE;
}

class PosixFileSystem final : public FileSystem {
 public:
  int Open(int folder, const std::string& path, int flags, mode_t mode) override {
    return Result(::openat(folder, path.c_str(), flags, mode));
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
  ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) override {
    return Result(::pwrite(fd, bytes.data(), bytes.size(), offset));
  }
  int Reserve(int fd, off_t length) override {
    return Result(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length));
  }
  int SizeLimit(rlim_t& limit) override {
    rlimit size{};
    if (::getrlimit(RLIMIT_FSIZE, &size) < 0) return -errno;
    limit = size.rlim_cur;
    return 0;
  }
  ssize_t ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) override {
    return Result(::pread(fd, buffer.data(), buffer.size(), offset));
  }
  int LockRecord(int fd, bool exclusive) override {
    return Record(fd, exclusive ? F_WRLCK : F_RDLCK);
  }
  int UnlockRecord(int fd) override { return Record(fd, F_UNLCK); }
  int LockWhole(int fd, bool exclusive) override {
    return Result(::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB));
  }
  int GetFlags(int fd, int& flags) override { return Result(::ioctl(fd, FS_IOC_GETFLAGS, &flags)); }
  int SetFlags(int fd, int flags) override { return Result(::ioctl(fd, FS_IOC_SETFLAGS, &flags)); }
  int FileStatus(int fd, struct stat& status) override { return Result(::fstat(fd, &status)); }
  int ChangeMode(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }
  int ChangeOwner(int fd, uid_t owner, gid_t group) override {
    return Result(::fchown(fd, owner, group));
  }
  int ListAttributes(int fd, std::string& names) override {
    return Sized(names,
                 [fd](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); });
  }
  int GetAttribute(int fd, const std::string& name, std::string& value) override {
    return Sized(value, [fd, &name](char* buffer, std::size_t size) {
      return ::fgetxattr(fd, name.c_str(), buffer, size);
    });
  }
  int SetAttribute(int fd, const std::string& name, const std::string& value) override {
    return Result(::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0));
  }
  int RemoveAttribute(int fd, const std::string& name) override {
    return Result(::fremovexattr(fd, name.c_str()));
  }
  int PathStatus(int folder, const std::string& path, struct stat& status) override {
    return Result(::fstatat(folder, path.c_str(), &status, 0));
  }
  int LinkStatus(int folder, const std::string& path, struct stat& status) override {
    return Result(::fstatat(folder, path.c_str(), &status, AT_SYMLINK_NOFOLLOW));
  }
  int ReadLink(int folder, const std::string& path, std::string& target) override {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, path.c_str(), buffer, sizeof buffer);
    if (length < 0) return -errno;
    // A target that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) == sizeof buffer) return -ENAMETOOLONG;
    target.assign(buffer, static_cast<std::size_t>(length));
    return 0;
  }
  int Rename(int folder, const std::string& from, const std::string& to) override {
    return Result(::renameat(folder, from.c_str(), folder, to.c_str()));
  }
  int RenameNew(int folder, const std::string& from, const std::string& to) override {
    return Result(::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE));
  }
  int Unlink(int folder, const std::string& path) override {
    return Result(::unlinkat(folder, path.c_str(), 0));
  }
  int ListFolder(int folder, const std::string& path, std::vector<std::string>& names) override {
    const int fd = ::openat(folder, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
      const int error = errno;
      ::close(fd);
      return -error;
    }
    names.clear();
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    return -error;
  }
  int Duplicate(int fd) override { return Result(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }
  std::uint32_t ProcessId() override { return static_cast<std::uint32_t>(::getpid()); }
  uid_t EffectiveUser() override { return ::geteuid(); }
  std::int64_t Milliseconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }
  void Sleep(std::int64_t milliseconds) override {
    timespec pause{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000};
    ::nanosleep(&pause, nullptr);
  }

 private:
  static int Record(int fd, short type) {
    // The zeroed start and length, counted from SEEK_SET, cover the file from byte 0 to its end
    // however far it grows. Zeroing also sets l_pid to 0, which F_OFD_SETLK requires.
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return Result(::fcntl(fd, F_OFD_SETLK, &whole));
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  // Built on the first call and shared by later ones.
  static PosixFileSystem files;
  return files;
}

}  // namespace dornake
