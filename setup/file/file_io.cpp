/*
 * Wraps single file calls so that callers get either the whole result or minus the errno. Opens
 * and flushes are repeated while a signal interrupts them, and reads are gathered until the length
 * asked for or the end of the file. The path helpers at the end split and join by text alone,
 * without asking the file system.
 */
#include "setup/file/file_io.h"

#include <fcntl.h>

#include <cerrno>

#include "process/write_all.h"

namespace dornake {

namespace {

std::span<std::uint8_t> Writable(std::string& bytes) {
  return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

int OpenFile(FileSystem& files, int folder, const std::string& path, int flags, mode_t mode) {
  return Retried([&] { return files.Open(folder, path, flags, mode); });
}

int OpenFile(FileSystem& files, const std::string& path, int flags, mode_t mode) {
  return OpenFile(files, AT_FDCWD, path, flags, mode);
}

int WriteAll(FileSystem& files, int fd, std::span<const std::uint8_t> bytes) {
  return WriteEveryByte(bytes, [&](const std::uint8_t* data, std::size_t size) {
    return files.Write(fd, std::span(data, size));
  });
}

int WriteAllAt(FileSystem& files, int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  return WriteEveryByte(bytes, [&](const std::uint8_t* data, std::size_t size) {
    // The offset moves on only by what was written, so after 3 bytes of 10 at offset 100 the next
    // call starts at 103.
    const ssize_t written = files.WriteAt(fd, std::span(data, size), offset);
    if (written > 0) offset += static_cast<off_t>(written);
    return written;
  });
}

int ReadUpTo(FileSystem& files, int fd, std::size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t count = files.Read(fd, Writable(bytes).subspan(got));
    if (count == -EINTR) continue;
    // Here `bytes` keeps its full length, zeros after what was read, so it holds no usable result.
    if (count < 0) return static_cast<int>(count);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(got);
  return 0;
}

int SyncFile(FileSystem& files, int fd) {
  return Retried([&] { return files.Sync(fd); });
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

int Descriptor::Close() {
  if (fd_ < 0) return 0;
  const int result = files_.Close(fd_);
  // Forgetting the number makes a later Close, such as the destructor's, do nothing rather than
  // close a reused descriptor.
  fd_ = -1;
  // On Linux the descriptor is released even then; what was written stands.
  return result == -EINTR ? 0 : result;
}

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
  // No slash is put before a bare name, which would turn it into a path from the root.
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace dornake
