#pragma once

#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "setup/file/file_system.h"

namespace dornake {

// A file call made again for as long as a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
  auto result = call();
  while (result == -EINTR) result = call();
  return result;
}

// open(2) again after an interrupting signal; a descriptor or minus the errno. `path`
// within the folder open at `folder`, or the working folder.
int OpenFile(FileSystem& files, int folder, const std::string& path, int flags, mode_t mode);
int OpenFile(FileSystem& files, const std::string& path, int flags, mode_t mode);

// Writes every byte, going on after short writes; 0 or minus the errno.
int WriteAll(FileSystem& files, int fd, std::span<const std::uint8_t> bytes);
// The same from `offset` on, with pwrite(2).
int WriteAllAt(FileSystem& files, int fd, std::span<const std::uint8_t> bytes, off_t offset);

// Up to `length` bytes from where the descriptor stands, fewer only at the end of the
// file; 0 or minus the errno.
int ReadUpTo(FileSystem& files, int fd, std::size_t length, std::string& bytes);

// fsync(2) again after an interrupting signal; 0 or minus the errno.
int SyncFile(FileSystem& files, int fd);

std::span<const std::uint8_t> Bytes(std::string_view text);

// An open descriptor that is closed at the latest when it goes out of scope, so that
// no file stays open when a failure ends the run.
class Descriptor {
 public:
  Descriptor(FileSystem& files, int fd) : files_(files), fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close(); }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Closes now: 0 or minus the errno. Either way the descriptor is gone.
  int Close();
  // Holds `fd` from now on, the one it held closed.
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  FileSystem& files_;
  int fd_;
};

// "dir/name" for the directory part of `path` ("" for the working directory).
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace dornake
