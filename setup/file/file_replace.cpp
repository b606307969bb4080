#include "setup/file/file_replace.h"

#include <fcntl.h>
#include <linux/fs.h>

#include <cerrno>

#include "console/model/failure_sites.h"
#include "process/held_signals.h"
#include "setup/file/file_attributes.h"
#include "setup/file/file_failure.h"
#include "setup/file/file_io.h"
#include "setup/file/folder_path.h"
#include "setup/file/temporary_files.h"
#include "setup/file/write_in_place.h"

namespace dornake {

namespace {

using namespace failure_site;

// Times the file may be replaced (or made) by another run while this one waits its turn.
constexpr int kLockAttempts = 100;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = 0600;

struct Target {
  Place given;                // the name as given, within its folder
  std::optional<Place> file;  // the file itself, where the name is a symbolic link
  bool exists = false;
  bool regular = false;
  bool linked = false;  // reached through a symbolic link
  const Place& place() const { return file ? *file : given; }
};

// Every folder on the way is opened once, and every link followed as MayFollow allows, so
// that a folder swapped for a link later can't lead the save elsewhere.
Target FindTarget(FileSystem& files, const std::string& name) {
  int hops = 0;
  Target target{PlaceOf(files, AT_FDCWD, name, hops), std::nullopt};
  for (;;) {
    const Place& at = target.place();
    struct stat status {};
    const int result = at.error != 0 ? at.error : files.LinkStatus(at.folder.fd(), at.name, status);
    target.linked = hops > 0;
    if (result == -ENOENT) return target;
    if (result < 0) ReportFileFailure(files, FileStep::Inspect, -result, kFindFile);
    if (!S_ISLNK(status.st_mode)) {
      target.exists = true;
      target.regular = S_ISREG(status.st_mode);
      return target;
    }
    const std::string link = FollowLink(files, at.folder.fd(), at.name, status, hops);
    target.file = PlaceOf(files, at.folder.fd(), link, hops);
  }
}

// Flushes the folder's entries to disk, so that after a power cut it names the new file.
// Where the folder can't be opened or flushed the rename still stands: the file then
// holds the old content or the new, whole, as before.
void SyncFolder(FileSystem& files, int folder) {
  const int fd = OpenFile(files, folder, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return;
  Descriptor directory(files, fd);
  (void)SyncFile(files, fd);
}

// No room on the disk for the new file's bytes, which the old file's blocks may hold.
bool NoRoom(int error) {
  return error == ENOSPC || error == EDQUOT;
}

enum class Outcome { Renamed, TargetAppeared, RenameRefused, NoRoom };

// Writes `bytes` to `temporary`, flushes them and renames it to `target`. Where `target`
// was missing (`replacing` false) a file that has appeared there since is not replaced.
// Where it was there, a file that can't be renamed over in its place (a mount point; a
// folder that refuses it) or a disk with no room for the bytes leaves it to be written in
// place: the temporary file is then removed.
Outcome Commit(FileSystem& files, TemporaryFile& temporary, const Place& target,
               std::string_view bytes, bool replacing) {
  const auto fail = [&](int error, FailureSite site) {
    if (!replacing || !NoRoom(error)) ReportFileFailure(files, FileStep::Write, error, site);
    temporary.Discard();
    return Outcome::NoRoom;
  };
  if (const int written = WriteAll(files, temporary.fd(), Bytes(bytes)); written < 0) {
    return fail(-written, kWrite);
  }
  if (const int synced = SyncFile(files, temporary.fd()); synced < 0) return fail(-synced, kSync);
  if (const int closed = temporary.CloseWriting(); closed < 0) return fail(-closed, kClose);
  const std::string& path = temporary.path();
  const int folder = target.folder.fd();
  const auto rename_over = [&] {
    return Retried([&] { return files.Rename(folder, path, target.name); });
  };
  int renamed = 0;
  if (replacing) {
    renamed = rename_over();
    if (renamed == -EBUSY || renamed == -EXDEV || renamed == -EPERM || renamed == -EACCES) {
      temporary.Discard();
      return Outcome::RenameRefused;
    }
  } else {
    renamed = Retried([&] { return files.RenameNew(folder, path, target.name); });
    if (renamed == -EEXIST) return Outcome::TargetAppeared;
    // A file system that can't refuse to replace renames as it can.
    if (renamed == -EINVAL) renamed = rename_over();
  }
  if (renamed < 0) ReportFileFailure(files, FileStep::Replace, -renamed, kRename);
  temporary.Keep();
  SyncFolder(files, folder);
  return Outcome::Renamed;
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

// Whether `path` still names the file open at `old`: another run may have renamed its
// new file over it while this one waited for the lock.
bool StillNamed(FileSystem& files, const Place& path, const struct stat& old) {
  struct stat now {};
  const int result = files.PathStatus(path.folder.fd(), path.name, now);
  if (result == -ENOENT) return false;
  if (result < 0) ReportFileFailure(files, FileStep::Inspect, -result, kStatusOld);
  return now.st_dev == old.st_dev && now.st_ino == old.st_ino;
}

// False when another run has made the file meanwhile: it is then replaced as any other.
bool CreateNew(FileSystem& files, const Place& path, std::string_view bytes) {
  // A folder on the way that is missing.
  if (path.error != 0) ReportFileFailure(files, FileStep::Create, -path.error, kCreate);
  const HeldSignals held;  // until the temporary file is renamed or removed
  RemoveLeftovers(files, path.folder.fd(), path.name);
  TemporaryFile temporary(files, path.folder.fd(), path.name, kNewFileMode);
  if (temporary.error() < 0)
    ReportFileFailure(files, FileStep::Create, -temporary.error(), kCreate);
  return Commit(files, temporary, path, bytes, false) != Outcome::TargetAppeared;
}

// A folder that takes new entries but lets none go (chattr +a) would keep every
// temporary file made in it; an immutable one takes none.
bool FolderKeepsEntries(FileSystem& files, int folder) {
  const int fd = OpenFile(files, folder, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  Descriptor directory(files, fd);
  int flags = 0;
  return files.GetFlags(fd, flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Where no new file can be made beside the old one, the old one itself is written: so
// too where others have taken every name a temporary file of this run could have.
bool NoRoomForTemporary(int error) {
  return error == EACCES || error == EPERM || error == EEXIST || NoRoom(error);
}

// `old_file` is the locked file at `path`, `old` its status.
void ReplaceExisting(FileSystem& files, Descriptor& old_file, const struct stat& old,
                     const Place& path, std::string_view bytes) {
  const HeldSignals held;  // until the file is written, or the temporary renamed or removed
  // A new file renamed over one with a second name would leave that name the old content.
  if (old.st_nlink > 1 || FolderKeepsEntries(files, path.folder.fd())) {
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  TemporaryFile temporary(files, path.folder.fd(), path.name, kPrivateMode);
  if (NoRoomForTemporary(-temporary.error())) {
    WriteInPlace(files, old_file, old, bytes);
    return;
  }
  if (temporary.error() < 0) {
    ReportFileFailure(files, FileStep::CreateBeside, -temporary.error(), kCreate);
  }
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
  const Outcome outcome = Commit(files, temporary, path, bytes, true);
  if (outcome == Outcome::RenameRefused || outcome == Outcome::NoRoom) {
    WriteInPlace(files, old_file, old, bytes);
  }
  // The lock on the old file is given up only now that the new one has its name.
}

// A file the user may not write, or that has no write permission for anyone, is still
// read under the lock: a save that finds nothing to change writes nothing and succeeds.
// `error` is why it may not be written.
void JudgeUnwritable(FileSystem& files, const Place& path, const NewBytes& new_bytes,
                     const LockWait& wait, int error) {
  const int fd = OpenFile(files, path.folder.fd(), path.name,
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) ReportFileFailure(files, FileStep::OpenToWrite, error, kOpenOld);
  Descriptor file(files, fd);
  LockFile(files, fd, false, wait);
  if (new_bytes(fd)) ReportFileFailure(files, FileStep::OpenToWrite, error, kOpenOld);
}

// Makes the file `target` found missing: false where another run has made it since.
bool SaveNew(FileSystem& files, const Target& target, const NewBytes& new_bytes,
             const SaveRules& rules) {
  const std::optional<std::string> bytes = new_bytes(-1);
  if (!bytes) return true;
  if (target.linked && !rules.create_through_link) {
    ReportFailure(Failure::PathFileAccessError, kCreateThroughLink);
  }
  return CreateNew(files, target.place(), *bytes);
}

// Saves over the file `target` found: false where it has been moved or replaced since it
// was looked at, to be looked for again.
bool SaveOver(FileSystem& files, const Target& target, const NewBytes& new_bytes,
              const LockWait& wait, const SaveRules& rules) {
  // A FIFO, a device or a socket is never opened: opening one can wait for ever or
  // act on a device, and it is no settings file.
  if (!target.regular) ReportFailure(Failure::PathFileAccessError, kSaveNotAFile);
  // Opening the old file for writing asks whether the user may write it at all, without
  // changing it; it is read too, for the bytes an in-place write overwrites. A link put
  // in its place since it was looked at is not followed by the kernel: it is looked at
  // again.
  const Place& path = target.place();
  const int old_fd = OpenFile(files, path.folder.fd(), path.name,
                              O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  if (old_fd == -ELOOP) return false;
  if (old_fd == -EACCES || old_fd == -EPERM || old_fd == -EROFS) {
    JudgeUnwritable(files, path, new_bytes, wait, -old_fd);
    return true;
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
  if (!StillNamed(files, path, old)) return false;
  const std::optional<std::string> bytes = new_bytes(old_fd);
  if (!bytes) return true;
  // Read-only for everyone is read-only for root too, who could otherwise write it.
  if ((old.st_mode & 0222) == 0) ReportFailure(Failure::PathFileAccessError, kNoWriteBit);
  // What killed runs left, this run's backup's among them, goes before anything is made.
  RemoveLeftovers(files, path.folder.fd(), path.name);
  const Place& given = target.given;
  if (rules.keep_old && !rules.keep_old(given.folder.fd(), given.name, old_fd, old)) return true;
  ReplaceExisting(files, old_file, old, path, *bytes);
  return true;
}

}  // namespace

void ReplaceFile(FileSystem& files, const std::string& name, const NewBytes& new_bytes,
                 const LockWait& wait, const SaveRules& rules) {
  for (int attempt = 1;; ++attempt) {
    const Target target = FindTarget(files, name);
    if (target.exists ? SaveOver(files, target, new_bytes, wait, rules)
                      : SaveNew(files, target, new_bytes, rules)) {
      return;
    }
    if (attempt == kLockAttempts) ReportFailure(Failure::PermissionDenied, kKeptMoving);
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
  const Place& path = target.place();
  if (path.error != 0) ReportFileFailure(files, FileStep::OpenToRead, -path.error, kOpenOld);
  const int fd = OpenFile(files, path.folder.fd(), path.name,
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) ReportFileFailure(files, FileStep::OpenToRead, -fd, kOpenOld);
  Descriptor file(files, fd);
  LockFile(files, fd, false, wait);
  read(fd);
}

}  // namespace dornake
