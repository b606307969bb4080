/*
 * Copies a file to a new, time-stamped name next to it: the old file is read whole into memory,
 * then names are tried until one is free. The helpers give 0 or a negative errno, and KeepBackup
 * turns the sign for its caller.
 */
#include "setup/admin/backup_file.h"

#include <fcntl.h>

#include <cerrno>

#include "setup/file/file_io.h"

namespace dornake {

namespace {

// Backups within one second beyond this many are refused rather than searched for.
constexpr int kAttempts = 100;

int ReadAll(FileSystem& files, const std::string& file, std::string& bytes, mode_t& mode) {
  Descriptor old(files, OpenFile(files, file, O_RDONLY | O_CLOEXEC, 0));
  if (!old.open()) return old.get();
  struct stat status {};
  if (const int result = files.FileStatus(old.get(), status); result < 0) return result;
  // Keeps the permission bits and drops the file type: 0100644 becomes 0644.
  mode = status.st_mode & 07777;
  for (;;) {
    std::string piece;
    constexpr std::size_t kPiece = 1 << 16;
    if (const int result = ReadUpTo(files, old.get(), kPiece, piece); result < 0) return result;
    bytes += piece;
    // A short piece marks the end. A file of exactly 65536 bytes takes a second read, which adds
    // nothing.
    if (piece.size() < kPiece) return old.Close();
  }
}

int WriteCopy(FileSystem& files, int fd, const std::string& bytes, mode_t mode) {
  if (const int result = files.ChangeMode(fd, mode); result < 0) return result;
  if (const int result = WriteAll(files, fd, Bytes(bytes)); result < 0) return result;
  // Last, so that the flush covers the bytes as well as the mode.
  return SyncFile(files, fd);
}

}  // namespace

std::string BackupName(const std::string& file, std::time_t now, int attempt) {
  struct tm local {};
  ::localtime_r(&now, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d@%H:%M:%S", &local);
  return file + "." + stamp + (attempt == 0 ? "" : "." + std::to_string(attempt)) + "~";
}

std::string KeepBackup(FileSystem& files, const std::string& file, std::time_t now, int& error) {
  std::string bytes;
  mode_t mode = 0;
  if ((error = -ReadAll(files, file, bytes, mode)) != 0) return "";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = BackupName(file, now, attempt);
    // Made private first: the old file's bits are given once it is ours alone.
    Descriptor copy(
        files, OpenFile(files, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    // O_EXCL refuses a name already in use, so an existing backup is never overwritten; the next
    // suffix is tried.
    if (copy.get() == -EEXIST) continue;
    if (!copy.open()) {
      error = -copy.get();
      return "";
    }
    int result = WriteCopy(files, copy.get(), bytes, mode);
    // Closes after a failed write too, but the first failure is the one reported.
    if (const int closed = copy.Close(); result == 0) result = closed;
    if (result == 0) return name;
    files.Unlink(name);
    error = -result;
    return "";
  }
  error = EEXIST;
  return "";
}

}  // namespace dornake
