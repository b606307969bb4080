#include "setup/testing/faulty_file_system.h"

#include <fcntl.h>

#include <algorithm>

namespace dornake::testing {

int FaultyFileSystem::Fault(std::string name) {
  if (const auto act = acts_.find(name); act != acts_.end()) {
    const std::function<void()> once = std::move(act->second);
    acts_.erase(act);
    once();
  }
  const auto by_name = name_faults_.find(name);
  calls_.push_back(std::move(name));
  if (by_name != name_faults_.end()) return -by_name->second;
  const auto fault = faults_.find(calls_.size());
  return fault == faults_.end() ? 0 : -fault->second;
}

int FaultyFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  const char* kind = (flags & O_CREAT) != 0            ? "create"
                     : (flags & O_DIRECTORY) != 0      ? "open-folder"
                     : (flags & O_ACCMODE) == O_RDONLY ? "open-read"
                                                       : "open-write";
  if (const int fault = Fault(kind)) return fault;
  const int fd = inner_.Open(path, flags, mode);
  if (fd >= 0) open_.insert(fd);
  return fd;
}

ssize_t FaultyFileSystem::Read(int fd, std::span<std::uint8_t> buffer) {
  if (const int fault = Fault("read")) return fault;
  if (read_limit_ != 0) buffer = buffer.first(std::min(buffer.size(), read_limit_));
  return inner_.Read(fd, buffer);
}

ssize_t FaultyFileSystem::Write(int fd, std::span<const std::uint8_t> bytes) {
  if (const int fault = Fault("write")) return fault;
  if (write_limit_ != 0) bytes = bytes.first(std::min(bytes.size(), write_limit_));
  return inner_.Write(fd, bytes);
}

int FaultyFileSystem::Sync(int fd) {
  if (const int fault = Fault("fsync")) return fault;
  return inner_.Sync(fd);
}

int FaultyFileSystem::Close(int fd) {
  const int fault = Fault("close");
  const int result = inner_.Close(fd);
  open_.erase(fd);
  return fault != 0 ? fault : result;
}

int FaultyFileSystem::Truncate(int fd, off_t length) {
  if (const int fault = Fault("ftruncate")) return fault;
  return inner_.Truncate(fd, length);
}

ssize_t FaultyFileSystem::WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  if (const int fault = Fault("pwrite")) return fault;
  if (write_limit_ != 0) bytes = bytes.first(std::min(bytes.size(), write_limit_));
  return inner_.WriteAt(fd, bytes, offset);
}

int FaultyFileSystem::Reserve(int fd, off_t length) {
  if (const int fault = Fault("fallocate")) return fault;
  return inner_.Reserve(fd, length);
}

int FaultyFileSystem::SizeLimit(rlim_t& limit) {
  if (const int fault = Fault("getrlimit")) return fault;
  if (!size_limit_) return inner_.SizeLimit(limit);
  limit = *size_limit_;
  return 0;
}

ssize_t FaultyFileSystem::ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) {
  if (const int fault = Fault("pread")) return fault;
  if (read_limit_ != 0) buffer = buffer.first(std::min(buffer.size(), read_limit_));
  return inner_.ReadAt(fd, buffer, offset);
}

int FaultyFileSystem::LockRecord(int fd, bool exclusive) {
  if (const int fault = Fault("fcntl")) return fault;
  return inner_.LockRecord(fd, exclusive);
}

int FaultyFileSystem::UnlockRecord(int fd) {
  if (const int fault = Fault("fcntl-unlock")) return fault;
  return inner_.UnlockRecord(fd);
}

int FaultyFileSystem::LockWhole(int fd, bool exclusive) {
  if (const int fault = Fault("flock")) return fault;
  return inner_.LockWhole(fd, exclusive);
}

int FaultyFileSystem::GetFlags(int fd, int& flags) {
  if (const int fault = Fault("getflags")) return fault;
  return inner_.GetFlags(fd, flags);
}

int FaultyFileSystem::SetFlags(int fd, int flags) {
  if (const int fault = Fault("setflags")) return fault;
  return inner_.SetFlags(fd, flags);
}

void FaultyFileSystem::Sleep(std::int64_t milliseconds) {
  calls_.push_back("sleep");
  clock_ += milliseconds;
}

int FaultyFileSystem::ListAttributes(int fd, std::string& names) {
  if (const int fault = Fault("flistxattr")) return fault;
  return inner_.ListAttributes(fd, names);
}

int FaultyFileSystem::GetAttribute(int fd, const std::string& name, std::string& value) {
  if (const int fault = Fault("fgetxattr")) return fault;
  return inner_.GetAttribute(fd, name, value);
}

int FaultyFileSystem::SetAttribute(int fd, const std::string& name, const std::string& value) {
  if (const int fault = Fault("fsetxattr")) return fault;
  return inner_.SetAttribute(fd, name, value);
}

int FaultyFileSystem::RemoveAttribute(int fd, const std::string& name) {
  if (const int fault = Fault("fremovexattr")) return fault;
  return inner_.RemoveAttribute(fd, name);
}

int FaultyFileSystem::FileStatus(int fd, struct stat& status) {
  if (const int fault = Fault("fstat")) return fault;
  return inner_.FileStatus(fd, status);
}

int FaultyFileSystem::ChangeMode(int fd, mode_t mode) {
  if (const int fault = Fault("fchmod")) return fault;
  return inner_.ChangeMode(fd, mode);
}

int FaultyFileSystem::ChangeOwner(int fd, uid_t owner, gid_t group) {
  if (const int fault = Fault("fchown")) return fault;
  return inner_.ChangeOwner(fd, owner, group);
}

int FaultyFileSystem::PathStatus(const std::string& path, struct stat& status) {
  if (const int fault = Fault("stat")) return fault;
  return inner_.PathStatus(path, status);
}

int FaultyFileSystem::LinkStatus(const std::string& path, struct stat& status) {
  if (const int fault = Fault("lstat")) return fault;
  return inner_.LinkStatus(path, status);
}

int FaultyFileSystem::ReadLink(const std::string& path, std::string& target) {
  if (const int fault = Fault("readlink")) return fault;
  return inner_.ReadLink(path, target);
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int fault = Fault("rename")) return fault;
  return inner_.Rename(from, to);
}

int FaultyFileSystem::RenameNew(const std::string& from, const std::string& to) {
  if (const int fault = Fault("renameat2")) return fault;
  return inner_.RenameNew(from, to);
}

int FaultyFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  if (const int fault = Fault("readdir")) return fault;
  return inner_.ListFolder(path, names);
}

int FaultyFileSystem::Duplicate(int fd) {
  if (const int fault = Fault("dup")) return fault;
  const int copy = inner_.Duplicate(fd);
  if (copy >= 0) open_.insert(copy);
  return copy;
}

int FaultyFileSystem::Unlink(const std::string& path) {
  if (const int fault = Fault("unlink")) return fault;
  return inner_.Unlink(path);
}

}  // namespace dornake::testing
