/*
 * Wraps another file system and remembers why its calls failed, so that a failure number reported
 * later can be put in the system's words. The forwarding methods return the wrapped result
 * unchanged and pass it through Kept, which records a negative result as an errno. ReasonFor
 * searches these records from the newest back. They pile up until Forget is called, so errors of
 * an earlier operation stay candidates until then.
 */
#include "setup/admin/failure_reason.h"

#include <cerrno>
#include <cstring>

#include "setup/file/file_failure.h"

namespace dornake {

namespace {

// The records do not say in which step a call failed, so an errno is tried against each of these.
// An errno that gives a failure only in a step not listed here would find no reason.
constexpr FileStep kSteps[] = {FileStep::OpenToRead, FileStep::Read,         FileStep::OpenToWrite,
                               FileStep::Create,     FileStep::CreateBeside, FileStep::Write,
                               FileStep::Replace,    FileStep::Inspect};

// Whether errno `error` gives `failure` in any step: then it may be the failure's cause.
bool Gives(int error, int failure) {
  for (FileStep step : kSteps) {
    if (static_cast<int>(FileFailure(step, error)) == failure) return true;
  }
  return false;
}

}  // namespace

// The newest record is not always the cause, as a call made while cleaning up can fail too. With
// ENOENT recorded first and EACCES after it, a failure that only ENOENT gives skips the newer
// record and is told as ENOENT.
std::string ReasonFileSystem::ReasonFor(int failure) const {
  for (auto error = errors_.rbegin(); error != errors_.rend(); ++error) {
    if (!Gives(error->error, failure)) continue;
    // From a lock call these values mean that the lock is taken, which the system's general words
    // for them would not say. From other calls, such as a read, the same errno keeps the system's
    // words. The two names are one value on Linux but may differ elsewhere.
    const bool held = error->lock && (error->error == EAGAIN || error->error == EWOULDBLOCK);
    return held ? "another program holds a lock on it" : std::strerror(error->error);
  }
  return "";
}

int ReasonFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  return Kept(files_.Open(path, flags, mode));
}
// A short count is not negative, so reading less than was asked leaves no record.
ssize_t ReasonFileSystem::Read(int fd, std::span<std::uint8_t> buffer) {
  return Kept(files_.Read(fd, buffer));
}
ssize_t ReasonFileSystem::Write(int fd, std::span<const std::uint8_t> bytes) {
  return Kept(files_.Write(fd, bytes));
}
int ReasonFileSystem::Sync(int fd) {
  return Kept(files_.Sync(fd));
}
int ReasonFileSystem::Close(int fd) {
  return Kept(files_.Close(fd));
}
int ReasonFileSystem::Truncate(int fd, off_t length) {
  return Kept(files_.Truncate(fd, length));
}
ssize_t ReasonFileSystem::WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  return Kept(files_.WriteAt(fd, bytes, offset));
}
int ReasonFileSystem::Reserve(int fd, off_t length) {
  return Kept(files_.Reserve(fd, length));
}
int ReasonFileSystem::SizeLimit(rlim_t& limit) {
  return Kept(files_.SizeLimit(limit));
}
ssize_t ReasonFileSystem::ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) {
  return Kept(files_.ReadAt(fd, buffer, offset));
}
// The true marks the record as a lock call's, which ReasonFor needs to tell a held lock from other
// uses of the same errno.
int ReasonFileSystem::LockRecord(int fd, bool exclusive) {
  return Kept(files_.LockRecord(fd, exclusive), true);
}
// Not marked as a lock call: giving a lock up does not fail because another program holds one.
int ReasonFileSystem::UnlockRecord(int fd) {
  return Kept(files_.UnlockRecord(fd));
}
int ReasonFileSystem::LockWhole(int fd, bool exclusive) {
  return Kept(files_.LockWhole(fd, exclusive), true);
}
int ReasonFileSystem::GetFlags(int fd, int& flags) {
  return Kept(files_.GetFlags(fd, flags));
}
int ReasonFileSystem::SetFlags(int fd, int flags) {
  return Kept(files_.SetFlags(fd, flags));
}
int ReasonFileSystem::FileStatus(int fd, struct stat& status) {
  return Kept(files_.FileStatus(fd, status));
}
int ReasonFileSystem::ChangeMode(int fd, mode_t mode) {
  return Kept(files_.ChangeMode(fd, mode));
}
int ReasonFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return Kept(files_.ChangeOwner(fd, owner, group));
}
int ReasonFileSystem::ListAttributes(int fd, std::string& names) {
  return Kept(files_.ListAttributes(fd, names));
}
int ReasonFileSystem::GetAttribute(int fd, const std::string& name, std::string& value) {
  return Kept(files_.GetAttribute(fd, name, value));
}
int ReasonFileSystem::SetAttribute(int fd, const std::string& name, const std::string& value) {
  return Kept(files_.SetAttribute(fd, name, value));
}
int ReasonFileSystem::RemoveAttribute(int fd, const std::string& name) {
  return Kept(files_.RemoveAttribute(fd, name));
}
int ReasonFileSystem::PathStatus(const std::string& path, struct stat& status) {
  return Kept(files_.PathStatus(path, status));
}
int ReasonFileSystem::LinkStatus(const std::string& path, struct stat& status) {
  return Kept(files_.LinkStatus(path, status));
}
int ReasonFileSystem::ReadLink(const std::string& path, std::string& target) {
  return Kept(files_.ReadLink(path, target));
}
int ReasonFileSystem::Rename(const std::string& from, const std::string& to) {
  return Kept(files_.Rename(from, to));
}
int ReasonFileSystem::RenameNew(const std::string& from, const std::string& to) {
  return Kept(files_.RenameNew(from, to));
}
int ReasonFileSystem::Unlink(const std::string& path) {
  return Kept(files_.Unlink(path));
}
int ReasonFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  return Kept(files_.ListFolder(path, names));
}

}  // namespace dornake
