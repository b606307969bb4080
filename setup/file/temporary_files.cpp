#include "setup/file/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace dornake {

namespace {

// Names taken by others are passed over; after this many the creation gives EEXIST.
constexpr std::uint32_t kNameAttempts = 1000;

std::string Stem(const std::string& target) {
  return "." + BaseNameOf(target) + ".";
}

// The whole of `text` as a number in `base`, of at most `digits` digits.
std::optional<std::uint32_t> Number(std::string_view text, int base, std::size_t digits) {
  std::uint32_t value = 0;
  if (text.empty() || text.size() > digits || text.front() == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// 1 when `path` still names the file open at `fd`, 0 when it doesn't; minus the errno
// where that can't be told.
int Names(FileSystem& files, int folder, const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  const int looked = Retried([&] { return files.LinkStatus(folder, path, named); });
  if (looked == -ENOENT) return 0;
  if (looked < 0) return looked;
  if (const int result = Retried([&] { return files.FileStatus(fd, open); }); result < 0) {
    return result;
  }
  return SameFile(named, open) ? 1 : 0;
}

int LockWhole(FileSystem& files, int fd) {
  return Retried([&] { return files.LockWhole(fd, true); });
}

bool LockTaken(int result) {
  return result == -EWOULDBLOCK || result == -EAGAIN;
}

}  // namespace

std::string TemporaryName(const std::string& target, TemporaryMaker maker) {
  char suffix[32];
  char* const dash = std::to_chars(suffix, suffix + 16, maker.process, 16).ptr;
  *dash = '-';
  char* const end = std::to_chars(dash + 1, suffix + sizeof suffix, maker.attempt).ptr;
  return JoinPath(DirectoryOf(target), Stem(target) + std::string(suffix, end));
}

std::optional<TemporaryMaker> TemporaryMakerOf(std::string_view name, const std::string& target) {
  const std::string stem = Stem(target);
  if (!name.starts_with(stem)) return std::nullopt;
  name.remove_prefix(stem.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint32_t> process = Number(name.substr(0, dash), 16, 8);
  const std::optional<std::uint32_t> attempt = Number(name.substr(dash + 1), 10, 10);
  // One spelling per number: no leading zeros, lower-case hexadecimal.
  if (!process || !attempt ||
      TemporaryName(target, {*process, *attempt}) !=
          JoinPath(DirectoryOf(target), stem + std::string(name))) {
    return std::nullopt;
  }
  return TemporaryMaker{*process, *attempt};
}

TemporaryFile::TemporaryFile(FileSystem& files, int folder, const std::string& target, mode_t mode)
    : files_(files), folder_(folder), file_(files, -1), lock_(files, -1) {
  error_ = Make(target, mode);
  if (error_ < 0) done_ = true;
}

// Made, then locked, then checked to be still the name's: a run cleaning up may have
// locked it first, and may have removed it.
int TemporaryFile::Make(const std::string& target, mode_t mode) {
  for (std::uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    path_ = TemporaryName(target, {files_.ProcessId(), attempt});
    const int fd =
        OpenFile(files_, folder_, path_, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (fd == -EEXIST) continue;
    if (fd < 0) return fd;
    Descriptor made(files_, fd);
    // Where there are no locks there is no clean-up by lock either: nothing is removed.
    const int locked = LockWhole(files_, fd);
    if (LockTaken(locked)) continue;  // left to the run that holds it, which removes it
    const int named = locked == 0 ? Names(files_, folder_, path_, fd) : 1;
    if (named == 0) continue;  // removed already
    const int lock = named < 0 ? named : Retried([&] { return files_.Duplicate(fd); });
    if (lock < 0) {
      (void)files_.Unlink(folder_, path_);
      return lock;
    }
    lock_.Reset(lock);
    file_.Reset(made.Release());
    return 0;
  }
  return -EEXIST;
}

TemporaryFile::~TemporaryFile() {
  if (!done_) Discard();
}

void TemporaryFile::Keep() {
  done_ = true;
  file_.Close();
  lock_.Close();
}

void TemporaryFile::Discard() {
  done_ = true;
  file_.Close();
  // Removed while still locked, so that no one else ever finds it unlocked.
  (void)files_.Unlink(folder_, path_);
  lock_.Close();
}

void RemoveLeftovers(FileSystem& files, int folder, const std::string& target) {
  const std::string directory = DirectoryOf(target);
  std::vector<std::string> names;
  if (files.ListFolder(folder, directory.empty() ? "." : directory, names) < 0) return;
  for (const std::string& name : names) {
    if (!TemporaryMakerOf(name, target)) continue;
    const std::string path = JoinPath(directory, name);
    struct stat status {};
    if (files.LinkStatus(folder, path, status) < 0 || !S_ISREG(status.st_mode)) continue;
    const int fd =
        files.Open(folder, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) continue;
    Descriptor file(files, fd);
    // A run still going holds its lock; where the file system has none, nothing goes.
    if (LockWhole(files, fd) == 0 && Names(files, folder, path, fd) == 1) {
      (void)files.Unlink(folder, path);
    }
  }
}

}  // namespace dornake
