#include "setup/file/file_replace.h"

#include <fcntl.h>
#include <linux/fs.h>

#include <cerrno>

#include "console/model/failure_sites.h"
#include "setup/file/file_attributes.h"
#include "setup/file/file_failure.h"
#include "setup/file/file_io.h"
#include "process/held_signals.h"
#include "setup/file/temporary_files.h"
#include "setup/file/write_in_place.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr int kLinkHops = 40;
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

  enum class Outcome { Renamed, TargetAppeared, RenameRefused };

  // Writes `bytes`, flushes them and renames the file to `target`. Where `target` was
  // missing (`replacing` false) a file that has appeared there since is not replaced.
  // A file that can't be renamed over in its place (a mount point; a folder that refuses
  // it) is left to be written in place: the new file is then removed.
  Outcome Commit(const std::string& target, std::string_view bytes, bool replacing) {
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
      if (renamed == -EBUSY || renamed == -EXDEV || renamed == -EPERM || renamed == -EACCES) {
        Discard();
        return Outcome::RenameRefused;
      }
    } else {
      renamed = Retried([&] { return files_.RenameNew(path_, target); });
      if (renamed == -EEXIST) return Outcome::TargetAppeared;
      // A file system that can't refuse to replace renames as it can.
      if (renamed == -EINVAL) renamed = rename_over();
    }
    if (renamed < 0) ReportFileFailure(files_, FileStep::Replace, -renamed, kRename);
    renamed_ = true;
    SyncFolder(files_, target);
    return Outcome::Renamed;
  }

 private:
  FileSystem& files_;
  Descriptor file_;
  std::string path_;
  bool renamed_ = false;
};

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
  return temporary.Commit(path, bytes, false) != Temporary::Outcome::TargetAppeared;
}

// A folder that takes new entries but lets none go (chattr +a) would keep every
// temporary file made in it; an immutable one takes none.
bool FolderKeepsEntries(FileSystem& files, const std::string& file) {
  const std::string folder = DirectoryOf(file);
  const int fd = OpenFile(files, folder.empty() ? "." : folder,
                          O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  Descriptor directory(files, fd);
  int flags = 0;
  return files.GetFlags(fd, flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Where no new file can be made beside the old one, the old one itself is written.
bool NoRoomForTemporary(int error) {
  return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
}

// `old_file` is the locked file at `path`, `old` its status.
void ReplaceExisting(FileSystem& files, Descriptor& old_file, const struct stat& old,
                     const std::string& path, std::string_view bytes) {
  const HeldSignals held;  // until the file is written, or the temporary renamed or removed
  // A new file renamed over one with a second name would leave that name the old content.
  if (old.st_nlink > 1 || FolderKeepsEntries(files, path)) {
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  RemoveLeftovers(files, path);
  std::string temporary_path;
  const int fd = CreateTemporary(files, path, kPrivateMode, temporary_path);
  if (NoRoomForTemporary(-fd)) {
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  if (fd < 0) ReportFileFailure(files, FileStep::CreateBeside, -fd, kCreate);
  Temporary temporary(files, fd, temporary_path);
  // Another user's file would become the saver's, or in a folder with the sticky bit
  // could not be renamed over at all; an ACL, a label or a chattr attribute that did not
  // come along would change who may read or write the file, or how it is kept.
  if (!KeepOwnerAndMode(files, temporary.fd(), old) ||
      !CarryAttributes(files, old_file.get(), temporary.fd()) ||
      !CarryFlags(files, old_file.get(), temporary.fd())) {
    temporary.Discard();
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  if (temporary.Commit(path, bytes, true) == Temporary::Outcome::RenameRefused) {
    WriteInPlace(files, old_file, old, bytes);
  }
  // The lock on the old file is given up only now that the new one has its name.
}

// A file the user may not write, or that has no write permission for anyone, is still
// read under the lock: a save that finds nothing to change writes nothing and succeeds.
// `error` is why it may not be written.
void JudgeUnwritable(FileSystem& files, const std::string& path, const NewBytes& new_bytes,
                     const LockWait& wait, int error) {
  const int fd = OpenFile(files, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) ReportFileFailure(files, FileStep::OpenToWrite, error, kOpenOld);
  Descriptor file(files, fd);
  LockFile(files, fd, false, wait);
  if (new_bytes(fd)) ReportFileFailure(files, FileStep::OpenToWrite, error, kOpenOld);
}

}  // namespace

void ReplaceFile(FileSystem& files, const std::string& name, const NewBytes& new_bytes,
                 const LockWait& wait) {
  for (int attempt = 1;; ++attempt) {
    const Target target = FindTarget(files, name);
    if (!target.exists) {
      const std::optional<std::string> bytes = new_bytes(-1);
      if (!bytes || CreateNew(files, target.path, *bytes)) return;
      if (attempt == kLockAttempts) ReportFailure(Failure::PermissionDenied, kKeptMoving);
      continue;
    }
    // A FIFO, a device or a socket is never opened: opening one can wait for ever or
    // act on a device, and it is no settings file.
    if (!target.regular) ReportFailure(Failure::PathFileAccessError, kSaveNotAFile);
    // Opening the old file for writing asks whether the user may write it at all, without
    // changing it; it is read too, for the bytes an in-place write overwrites.
    const int old_fd = OpenFile(files, target.path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (old_fd == -EACCES || old_fd == -EPERM || old_fd == -EROFS) {
      return JudgeUnwritable(files, target.path, new_bytes, wait, -old_fd);
    }
    if (old_fd < 0) ReportFileFailure(files, FileStep::OpenToWrite, -old_fd, kOpenOld);
    Descriptor old_file(files, old_fd);
    // Taken before signals are held, so that a run waiting here can still be ended.
    LockFile(files, old_fd, true, wait);
    struct stat old {};
    const int status = files.FileStatus(old_fd, old);
    if (status < 0) ReportFileFailure(files, FileStep::Inspect, -status, kStatusOld);
    // Replaced by something else since it was looked at.
    if (!S_ISREG(old.st_mode)) ReportFailure(Failure::PathFileAccessError, kSaveNotAFile);
    if (!StillNamed(files, target.path, old)) {
      if (attempt == kLockAttempts) ReportFailure(Failure::PermissionDenied, kKeptMoving);
      continue;
    }
    const std::optional<std::string> bytes = new_bytes(old_fd);
    if (!bytes) return;
    // Read-only for everyone is read-only for root too, who could otherwise write it.
    if ((old.st_mode & 0222) == 0) ReportFailure(Failure::PathFileAccessError, kNoWriteBit);
    ReplaceExisting(files, old_file, old, target.path, *bytes);
    return;
  }
}

void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes,
                 const LockWait& wait) {
  const std::string saved(bytes);
  ReplaceFile(
      files, name, [&](int) { return std::optional<std::string>(saved); }, wait);
}

void ReadLocked(FileSystem& files, const std::string& name, const std::function<void(int)>& read,
                const LockWait& wait) {
  const Target target = FindTarget(files, name);
  if (target.exists && !target.regular) ReportFailure(Failure::PathFileAccessError, kSaveNotAFile);
  const int fd = OpenFile(files, target.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) ReportFileFailure(files, FileStep::OpenToRead, -fd, kOpenOld);
  Descriptor file(files, fd);
  LockFile(files, fd, false, wait);
  read(fd);
}

}  // namespace dornake
