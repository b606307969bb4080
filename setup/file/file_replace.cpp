#include "setup/file/file_replace.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "console/model/failure_sites.h"
#include "setup/file/file_attributes.h"
#include "setup/file/file_failure.h"
#include "setup/file/file_io.h"
#include "setup/file/held_signals.h"
#include "setup/file/write_in_place.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr int kLinkHops = 40;
constexpr int kNameAttempts = 100;
// Times the file may be replaced (or made) by another run while this one waits its turn.
constexpr int kLockAttempts = 100;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = 0600;

struct Target {
  std::string path;  // the file itself, after every symbolic link
  bool exists = false;
  bool regular = false;
};

Target FindTarget(FileSystem& files, const std::string& name) {
  std::string path = name;
  for (int hop = 0;; ++hop) {
    struct stat status {};
    const int result = files.LinkStatus(path, status);
    if (result == -ENOENT) return {path, false, false};
    if (result < 0) ReportFileFailure(files, FileStep::Inspect, -result, kFindFile);
    if (!S_ISLNK(status.st_mode)) return {path, true, S_ISREG(status.st_mode)};
    if (hop == kLinkHops) ReportFileFailure(files, FileStep::OpenToWrite, ELOOP, kLinkLoop);
    std::string link;
    const int read = files.ReadLink(path, link);
    if (read < 0) ReportFileFailure(files, FileStep::Inspect, -read, kFindFile);
    path = !link.empty() && link.front() == '/' ? link : JoinPath(DirectoryOf(path), link);
  }
}

// Flushes the folder's entries to disk, so that after a power cut it names the new file.
// Where the folder can't be opened or flushed the rename still stands: the file then
// holds the old content or the new, whole, as before.
void SyncFolder(FileSystem& files, const std::string& file) {
  const std::string folder = DirectoryOf(file);
  const int fd = OpenFile(files, folder.empty() ? "." : folder,
                          O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return;
  Descriptor directory(files, fd);
  (void)SyncFile(files, fd);
}

// The new content, until it has been renamed over the file; removed if it never is.
class Temporary {
 public:
  Temporary(FileSystem& files, int fd, std::string path)
      : files_(files), file_(files, fd), path_(std::move(path)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    file_.Close();
    if (!renamed_) files_.Unlink(path_);
  }

  int fd() const { return file_.get(); }

  // Removes it now: the old file is written in place instead.
  void Discard() {
    file_.Close();
    files_.Unlink(path_);
    renamed_ = true;
  }

  // Writes `bytes`, flushes them and renames the file to `target`. Where `target` was
  // missing (`replacing` false) a file that has appeared there since is not replaced:
  // false, and nothing is renamed.
  bool Commit(const std::string& target, std::string_view bytes, bool replacing) {
    const int written = WriteAll(files_, fd(), Bytes(bytes));
    if (written < 0) ReportFileFailure(files_, FileStep::Write, -written, kWrite);
    const int synced = SyncFile(files_, fd());
    if (synced < 0) ReportFileFailure(files_, FileStep::Write, -synced, kSync);
    const int closed = file_.Close();
    if (closed < 0) ReportFileFailure(files_, FileStep::Write, -closed, kClose);
    const auto rename_over = [&] { return Retried([&] { return files_.Rename(path_, target); }); };
    int renamed = 0;
    if (replacing) {
      renamed = rename_over();
    } else {
      renamed = Retried([&] { return files_.RenameNew(path_, target); });
      if (renamed == -EEXIST) return false;
      // A file system that can't refuse to replace renames as it can.
      if (renamed == -EINVAL) renamed = rename_over();
    }
    if (renamed < 0) ReportFileFailure(files_, FileStep::Replace, -renamed, kRename);
    renamed_ = true;
    SyncFolder(files_, target);
    return true;
  }

 private:
  FileSystem& files_;
  Descriptor file_;
  std::string path_;
  bool renamed_ = false;
};

// A fresh file beside `target`: a descriptor or minus the errno; `path` is its name.
int CreateTemporary(FileSystem& files, const std::string& target, mode_t mode, std::string& path) {
  const std::string stem = JoinPath(DirectoryOf(target), "." + BaseNameOf(target) + ".");
  int fd = -EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && fd == -EEXIST; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%x-%d", files.ProcessId(), attempt);
    path = stem + suffix;
    fd = OpenFile(files, path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
  }
  return fd;
}

// False when the new file cannot have the old one's owner and group: only root may give
// a file away, and a user only to a group of their own.
bool KeepOwnerAndMode(FileSystem& files, int fd, const struct stat& old) {
  const int owned = files.ChangeOwner(fd, old.st_uid, old.st_gid);
  if (owned == -EPERM) return false;
  if (owned < 0) ReportFileFailure(files, FileStep::Inspect, -owned, kKeepMode);
  const int moded = files.ChangeMode(fd, old.st_mode & 07777);
  if (moded < 0) ReportFileFailure(files, FileStep::Inspect, -moded, kKeepMode);
  return true;
}

// Waits until no other run is saving this file. A file system without such locks (an NFS
// mount without its lock service) is written unlocked, as it always was.
void LockOld(FileSystem& files, int fd) {
  const int locked = Retried([&] { return files.Lock(fd); });
  if (locked == 0 || locked == -EOPNOTSUPP || locked == -ENOSYS || locked == -EINVAL ||
      locked == -ENOLCK) {
    return;
  }
  ReportFileFailure(files, FileStep::OpenToWrite, -locked, kLockOld);
}

// Whether `path` still names the file open at `old`: another run may have renamed its
// new file over it while this one waited for the lock.
bool StillNamed(FileSystem& files, const std::string& path, const struct stat& old) {
  struct stat now {};
  const int result = files.PathStatus(path, now);
  if (result == -ENOENT) return false;
  if (result < 0) ReportFileFailure(files, FileStep::Inspect, -result, kStatusOld);
  return now.st_dev == old.st_dev && now.st_ino == old.st_ino;
}

// False when another run has made the file meanwhile: it is then replaced as any other.
bool CreateNew(FileSystem& files, const std::string& path, std::string_view bytes) {
  const HeldSignals held;  // until the temporary file is renamed or removed
  std::string temporary_path;
  const int fd = CreateTemporary(files, path, kNewFileMode, temporary_path);
  if (fd < 0) ReportFileFailure(files, FileStep::Create, -fd, kCreate);
  Temporary temporary(files, fd, temporary_path);
  return temporary.Commit(path, bytes, false);
}

// `old_file` is the locked file at `path`, `old` its status.
void ReplaceExisting(FileSystem& files, Descriptor& old_file, const struct stat& old,
                     const std::string& path, std::string_view bytes) {
  const HeldSignals held;  // until the file is written, or the temporary renamed or removed
  // A new file renamed over one with a second name would leave that name the old content.
  if (old.st_nlink > 1) {
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  std::string temporary_path;
  const int fd = CreateTemporary(files, path, kPrivateMode, temporary_path);
  if (fd == -EACCES || fd == -EPERM) {
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  if (fd < 0) ReportFileFailure(files, FileStep::CreateBeside, -fd, kCreate);
  Temporary temporary(files, fd, temporary_path);
  // Another user's file would become the saver's, or in a folder with the sticky bit
  // could not be renamed over at all; an ACL or a label that did not come along would
  // change who may read or write the file.
  if (!KeepOwnerAndMode(files, temporary.fd(), old) ||
      !CarryAttributes(files, old_file.get(), temporary.fd())) {
    temporary.Discard();
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  temporary.Commit(path, bytes, true);
  // The lock on the old file is given up only now that the new one has its name.
}

}  // namespace

void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes) {
  for (int attempt = 1;; ++attempt) {
    const Target target = FindTarget(files, name);
    if (!target.exists) {
      if (CreateNew(files, target.path, bytes)) return;
      if (attempt == kLockAttempts) ReportFailure(Failure::PermissionDenied, kKeptMoving);
      continue;
    }
    // A FIFO, a device or a socket is never opened: opening one can wait for ever or
    // act on a device, and it is no settings file.
    if (!target.regular) ReportFailure(Failure::PathFileAccessError, kSaveNotAFile);
    // Opening the old file for writing asks whether the user may write it at all, without
    // changing it; it is read too, for the bytes an in-place write overwrites.
    const int old_fd = OpenFile(files, target.path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (old_fd < 0) ReportFileFailure(files, FileStep::OpenToWrite, -old_fd, kOpenOld);
    Descriptor old_file(files, old_fd);
    // Taken before signals are held, so that a run waiting here can still be ended.
    LockOld(files, old_fd);
    struct stat old {};
    const int status = files.FileStatus(old_fd, old);
    if (status < 0) ReportFileFailure(files, FileStep::Inspect, -status, kStatusOld);
    // Replaced by something else since it was looked at.
    if (!S_ISREG(old.st_mode)) ReportFailure(Failure::PathFileAccessError, kSaveNotAFile);
    if (!StillNamed(files, target.path, old)) {
      if (attempt == kLockAttempts) ReportFailure(Failure::PermissionDenied, kKeptMoving);
      continue;
    }
    ReplaceExisting(files, old_file, old, target.path, bytes);
    return;
  }
}

}  // namespace dornake
