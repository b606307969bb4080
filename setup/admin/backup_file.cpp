#include "setup/admin/backup_file.h"

#include <cerrno>

#include "setup/file/file_attributes.h"
#include "setup/file/file_io.h"
#include "setup/file/temporary_files.h"

namespace dornake {

namespace {

constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kOwnerBits = 0700;
constexpr mode_t kGroupBits = 0070;
constexpr std::size_t kPiece = 1 << 16;

// The old file's owner and group given to the copy, as far as the saver may; the bits
// of a group that isn't the old one's are taken out of `mode`.
int KeepOwner(FileSystem& files, int fd, const struct stat& old, mode_t& mode) {
  const int owned = files.ChangeOwner(fd, old.st_uid, old.st_gid);
  if (owned != -EPERM) return owned;
  const int grouped = files.ChangeOwner(fd, static_cast<uid_t>(-1), old.st_gid);
  if (grouped == -EPERM) mode &= ~kGroupBits;
  return grouped == -EPERM ? 0 : grouped;
}

// The old file's ACL, label and other attributes; where they can't all come along, none
// that widens the copy stays, and only the owner's permission.
int KeepAttributes(FileSystem& files, int old_fd, int fd, mode_t& mode) {
  if (CarryAttributes(files, old_fd, fd)) return 0;
  const int removed = files.RemoveAttribute(fd, "system.posix_acl_access");
  if (removed < 0 && removed != -ENODATA && removed != -EOPNOTSUPP) return removed;
  mode &= kOwnerBits;
  return 0;
}

// Every byte of the file open at `from`, from its start, written to `to`.
int CopyBytes(FileSystem& files, int from, int to) {
  std::string piece(kPiece, '\0');
  auto* buffer = reinterpret_cast<std::uint8_t*>(piece.data());
  for (off_t offset = 0;;) {
    const ssize_t got =
        Retried([&] { return files.ReadAt(from, std::span(buffer, kPiece), offset); });
    if (got <= 0) return static_cast<int>(got);
    const auto count = static_cast<std::size_t>(got);
    if (const int written = WriteAll(files, to, Bytes(std::string_view(piece).substr(0, count)));
        written < 0) {
      return written;
    }
    offset += got;
  }
}

// The first free backup name for the copy at `path`; 0 or minus the errno.
int NameBackup(FileSystem& files, int folder, const std::string& path, const std::string& file,
               std::time_t now, std::string& name) {
  for (std::uint64_t attempt = 0;; ++attempt) {
    name = BackupName(file, now, attempt);
    int renamed = Retried([&] { return files.RenameNew(folder, path, name); });
    if (renamed == -EINVAL) {
      // A file system that can't refuse to replace: a name seen taken is passed over.
      struct stat status {};
      if (files.LinkStatus(folder, name, status) != -ENOENT) continue;
      renamed = Retried([&] { return files.Rename(folder, path, name); });
    }
    if (renamed != -EEXIST) return renamed;
  }
}

}  // namespace

std::string BackupName(const std::string& file, std::time_t now, std::uint64_t attempt) {
  struct tm local {};
  ::localtime_r(&now, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d@%H:%M:%S", &local);
  return file + "." + stamp + (attempt == 0 ? "" : "." + std::to_string(attempt)) + "~";
}

Backup KeepBackup(FileSystem& files, int folder, const std::string& file, int old_fd,
                  const struct stat& old, std::time_t now) {
  RemoveLeftovers(files, folder, file);
  // Made private, and given the old file's bits once it is as the old file is.
  TemporaryFile copy(files, folder, file, kPrivateMode);
  if (copy.error() < 0) return {"", -copy.error()};
  mode_t mode = old.st_mode & 0777;
  int result = KeepOwner(files, copy.fd(), old, mode);
  if (result == 0) result = KeepAttributes(files, old_fd, copy.fd(), mode);
  if (result == 0) result = files.ChangeMode(copy.fd(), mode);
  if (result == 0) result = CopyBytes(files, old_fd, copy.fd());
  if (result == 0) result = SyncFile(files, copy.fd());
  if (result == 0) result = copy.CloseWriting();
  std::string name;
  if (result == 0) result = NameBackup(files, folder, copy.path(), file, now, name);
  if (result < 0) return {"", -result};
  copy.Keep();
  return {name, 0};
}

}  // namespace dornake
