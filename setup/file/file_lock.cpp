#include "setup/file/file_lock.h"

#include <algorithm>
#include <cerrno>

#include "console/model/failure_sites.h"
#include "setup/file/file_failure.h"
#include "setup/file/file_io.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr std::int64_t kFirstPause = 2;
constexpr std::int64_t kLongestPause = 25;

enum class Outcome { Held, Busy };

// A lock the file system does not offer (an NFS mount without its lock service) is no
// lock in the way: the file is used as it always was.
bool Unsupported(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL || error == ENOLCK;
}

Outcome Taken(FileSystem& files, int result, FailureSite site) {
  if (result == 0 || Unsupported(-result)) return Outcome::Held;
  if (result == -EAGAIN || result == -EACCES || result == -EWOULDBLOCK) return Outcome::Busy;
  ReportFileFailure(files, FileStep::OpenToWrite, -result, site);
}

Outcome TryBoth(FileSystem& files, int fd, bool exclusive) {
  const int record = Retried([&] { return files.LockRecord(fd, exclusive); });
  if (Taken(files, record, kLockRecord) == Outcome::Busy) return Outcome::Busy;
  const int whole = Retried([&] { return files.LockWhole(fd, exclusive); });
  if (Taken(files, whole, kLockWhole) == Outcome::Held) return Outcome::Held;
  // Let go of the first while waiting for the second: two programs that each take the
  // kinds in another order then never wait for each other for ever.
  if (record == 0) (void)files.UnlockRecord(fd);
  return Outcome::Busy;
}

}  // namespace

void LockFile(FileSystem& files, int fd, bool exclusive, const LockWait& wait) {
  const std::int64_t start = files.Milliseconds();
  std::int64_t pause = kFirstPause;
  for (;;) {
    if (TryBoth(files, fd, exclusive) == Outcome::Held) return;
    const std::int64_t left = wait.milliseconds - (files.Milliseconds() - start);
    if (left <= 0) ReportFailure(Failure::PermissionDenied, kLockWaitOver);
    if (wait.meanwhile) wait.meanwhile();
    files.Sleep(std::min(pause, left));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace dornake
