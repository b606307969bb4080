#include "setup/file/write_in_place.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "console/model/failure_sites.h"
#include "setup/file/file_failure.h"

namespace dornake {

namespace {

using namespace failure_site;

// Room for `length` bytes before any is written. A file system that cannot reserve room
// is written all the same: the old bytes are kept to be put back.
void ReserveRoom(FileSystem& files, int fd, off_t length) {
  rlim_t limit = RLIM_INFINITY;
  if (files.SizeLimit(limit) == 0 && limit != RLIM_INFINITY &&
      static_cast<rlim_t>(length) > limit) {
    ReportFileFailure(files, FileStep::Write, EFBIG, kReserve);
  }
  if (length == 0) return;
  const int reserved = Retried([&] { return files.Reserve(fd, length); });
  if (reserved == 0 || reserved == -EOPNOTSUPP || reserved == -ENOSYS || reserved == -EINVAL) {
    return;
  }
  ReportFileFailure(files, FileStep::Write, -reserved, kReserve);
}

// The old content as it was before the first write: its first bytes and its length.
struct OldContent {
  std::string head;
  off_t length = 0;
};

// Puts the old content back after a failed write; the first failure is the one reported.
void PutBack(FileSystem& files, int fd, const OldContent& old, off_t new_length) {
  (void)WriteAllAt(files, fd, Bytes(old.head), 0);
  if (new_length > old.length) (void)Retried([&] { return files.Truncate(fd, old.length); });
  (void)SyncFile(files, fd);
}

}  // namespace

void WriteInPlace(FileSystem& files, Descriptor& file, const struct stat& status,
                  std::string_view bytes) {
  const int fd = file.get();
  const auto length = static_cast<off_t>(bytes.size());
  ReserveRoom(files, fd, length);

  OldContent old;
  const std::size_t overwritten = static_cast<std::size_t>(std::min(status.st_size, length));
  const int read = ReadUpTo(files, fd, overwritten, old.head);
  if (read < 0) ReportFileFailure(files, FileStep::Read, -read, kReadOld);
  // A file cut short by someone else since it was looked at is as long as what was read.
  old.length = old.head.size() < overwritten ? static_cast<off_t>(old.head.size()) : status.st_size;

  const auto fail = [&](int error, FailureSite site) {
    PutBack(files, fd, old, length);
    ReportFileFailure(files, FileStep::Write, error, site);
  };
  const int written = WriteAllAt(files, fd, Bytes(bytes), 0);
  if (written < 0) fail(-written, kWriteInPlace);
  const int synced = SyncFile(files, fd);
  if (synced < 0) fail(-synced, kSyncInPlace);
  if (old.length > length) {
    const int cut = Retried([&] { return files.Truncate(fd, length); });
    if (cut < 0) fail(-cut, kTruncateInPlace);
    // The new content is on the disk already; what follows it is never read.
    (void)SyncFile(files, fd);
  }
  // The data is on the disk: a failing close (NFS says again what fsync said) changes
  // nothing of it.
  (void)file.Close();
}

}  // namespace dornake
