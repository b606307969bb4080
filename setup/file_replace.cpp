#include "setup/file_replace.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "setup/file_failure.h"
#include "setup/file_io.h"
#include "setup/held_signals.h"

namespace dornake {

namespace {

constexpr FailureSite kFindFile{0x1010, 0x0208};
constexpr FailureSite kLinkLoop{0x1011, 0x0226};
constexpr FailureSite kOpenOld{0x1012, 0x0251};
constexpr FailureSite kStatusOld{0x1013, 0x0270};
constexpr FailureSite kCreate{0x1014, 0x0293};
constexpr FailureSite kKeepMode{0x1015, 0x02B6};
constexpr FailureSite kWrite{0x1016, 0x02D4};
constexpr FailureSite kSync{0x1017, 0x02F1};
constexpr FailureSite kClose{0x1018, 0x0312};
constexpr FailureSite kRename{0x1019, 0x0335};
constexpr FailureSite kWriteInPlace{0x101A, 0x0358};
constexpr FailureSite kTruncateInPlace{0x101B, 0x0377};
constexpr FailureSite kSyncInPlace{0x101C, 0x0394};
constexpr FailureSite kCloseInPlace{0x101D, 0x03B3};

constexpr int kLinkHops = 40;
constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPrivateMode = 0600;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Target {
  std::string path;  // the file itself, after every symbolic link
  bool exists = false;
};

Target FindTarget(FileSystem& files, const std::string& name) {
  std::string path = name;
  for (int hop = 0;; ++hop) {
    struct stat status {};
    const int result = files.LinkStatus(path, status);
    if (result == -ENOENT) return {path, false};
    if (result < 0) ReportFileFailure(files, FileStep::Inspect, -result, kFindFile);
    if (!S_ISLNK(status.st_mode)) return {path, true};
    if (hop == kLinkHops) ReportFileFailure(files, FileStep::OpenToWrite, ELOOP, kLinkLoop);
    std::string link;
    const int read = files.ReadLink(path, link);
    if (read < 0) ReportFileFailure(files, FileStep::Inspect, -read, kFindFile);
    path = !link.empty() && link.front() == '/' ? link : JoinPath(DirectoryOf(path), link);
  }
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

  void Commit(const std::string& target, std::string_view bytes) {
    const int written = WriteAll(files_, fd(), Bytes(bytes));
    if (written < 0) ReportFileFailure(files_, FileStep::Write, -written, kWrite);
    const int synced = SyncFile(files_, fd());
    if (synced < 0) ReportFileFailure(files_, FileStep::Write, -synced, kSync);
    const int closed = file_.Close();
    if (closed < 0) ReportFileFailure(files_, FileStep::Write, -closed, kClose);
    const int renamed = files_.Rename(path_, target);
    if (renamed < 0) ReportFileFailure(files_, FileStep::Replace, -renamed, kRename);
    renamed_ = true;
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

void WriteInPlace(FileSystem& files, Descriptor& file, bool regular, std::string_view bytes) {
  const int written = WriteAll(files, file.get(), Bytes(bytes));
  if (written < 0) ReportFileFailure(files, FileStep::Write, -written, kWriteInPlace);
  if (regular) {
    const int cut = files.Truncate(file.get(), static_cast<off_t>(bytes.size()));
    if (cut < 0) ReportFileFailure(files, FileStep::Write, -cut, kTruncateInPlace);
    const int synced = SyncFile(files, file.get());
    if (synced < 0) ReportFileFailure(files, FileStep::Write, -synced, kSyncInPlace);
  }
  const int closed = file.Close();
  if (closed < 0) ReportFileFailure(files, FileStep::Write, -closed, kCloseInPlace);
}

}  // namespace

void ReplaceFile(FileSystem& files, const std::string& name, std::string_view bytes) {
  const Target target = FindTarget(files, name);
  std::string temporary_path;

  if (!target.exists) {
    const HeldSignals held;  // until the temporary file is renamed or removed
    const int fd = CreateTemporary(files, target.path, kNewFileMode, temporary_path);
    if (fd < 0) ReportFileFailure(files, FileStep::Create, -fd, kCreate);
    Temporary temporary(files, fd, temporary_path);
    temporary.Commit(target.path, bytes);
    return;
  }

  // Opening the old file for writing asks whether the user may write it at all,
  // without changing it; a directory of that name fails here too.
  const int old_fd = OpenFile(files, target.path, O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  if (old_fd < 0) ReportFileFailure(files, FileStep::OpenToWrite, -old_fd, kOpenOld);
  Descriptor old_file(files, old_fd);
  struct stat old {};
  const int status = files.FileStatus(old_file.get(), old);
  if (status < 0) ReportFileFailure(files, FileStep::Inspect, -status, kStatusOld);
  if (!S_ISREG(old.st_mode)) {
    WriteInPlace(files, old_file, false, bytes);
    return;
  }

  const HeldSignals held;  // until the file is written, or the temporary renamed or removed
  // A new file renamed over one with a second name would leave that name the old content.
  if (old.st_nlink > 1) {
    WriteInPlace(files, old_file, true, bytes);
    return;
  }
  const int fd = CreateTemporary(files, target.path, kPrivateMode, temporary_path);
  if (fd == -EACCES || fd == -EPERM) {
    WriteInPlace(files, old_file, true, bytes);
    return;
  }
  if (fd < 0) ReportFileFailure(files, FileStep::CreateBeside, -fd, kCreate);
  Temporary temporary(files, fd, temporary_path);
  // Another user's file would become the saver's, or in a folder with the sticky bit
  // could not be renamed over at all.
  if (!KeepOwnerAndMode(files, temporary.fd(), old)) {
    temporary.Discard();
    WriteInPlace(files, old_file, true, bytes);
    return;
  }
  old_file.Close();  // only asked about access; nothing was written through it
  temporary.Commit(target.path, bytes);
}

}  // namespace dornake
