/*
 * Carries open, write and sync calls through interruptions by repeating them on -EINTR, and splits
 * and joins paths as plain text without asking the disk. Failures come back as minus the errno.
 */
#include "setup/file_io.h"

#include <cerrno>

namespace dornake {

int OpenFile(FileSystem& files, const std::string& path, int flags, mode_t mode) {
  int fd = files.Open(path, flags, mode);
  while (fd == -EINTR) fd = files.Open(path, flags, mode);
  return fd;
}

// An empty span makes no call and gives 0. After a short write only the rest is sent: 40 bytes at
// 16 a call go as 16, 16 and 8.
int WriteAll(FileSystem& files, int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = files.Write(fd, bytes);
    if (written == -EINTR) continue;
    if (written < 0) return static_cast<int>(written);
    // A write that takes nothing would never finish.
    if (written == 0) return -ENOSPC;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int SyncFile(FileSystem& files, int fd) {
  int result = files.Sync(fd);
  while (result == -EINTR) result = files.Sync(fd);
  return result;
}

int Descriptor::Close() {
  if (fd_ < 0) return 0;
  const int result = files_.Close(fd_);
  // Cleared even after a failure, so a second Close returns 0 and cannot close a reused number.
  fd_ = -1;
  // On Linux the descriptor is released even then; what was written stands.
  return result == -EINTR ? 0 : result;
}

// "data/real.cfg" gives "data", "/real.cfg" gives "/", and a bare name gives "", which JoinPath
// adds no slash to.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace dornake
