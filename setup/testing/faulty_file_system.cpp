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

int FaultyFileSystem::Open(int folder, const std::string& path, int flags, mode_t mode) {
  const char* kind = (flags & O_CREAT) != 0            ? "create"
                     : (flags & O_DIRECTORY) != 0      ? "open-folder"
                     : (flags & O_ACCMODE) == O_RDONLY ? "open-read"
                                                       : "open-write";
  if (const int fault = Fault(kind)) return fault;
  const int fd = inner_.Open(folder, path, flags, mode);
  if (fd >= 0) open_.insert(fd);
  return fd;
}

ssize_t FaultyFileSystem::Read(int fd, std::span<std::uint8_t> buffer) {
  if (const int fault = Fault("read")) return fault;
  // A limit of 0 means none. Otherwise the caller gets a short read: with a limit of 4, a buffer
  // of 10 bytes is filled with 4 at most, so callers have to loop.
  if (read_limit_ != 0) buffer = buffer.first(std::min(buffer.size(), read_limit_));
  return inner_.Read(fd, buffer);
}

ssize_t FaultyFileSystem::Write(int fd, std::span<const std::uint8_t> bytes) {
  if (const int fault = Fault("write")) return fault;
  // A short write, not an error: the return value tells how much was taken, and the caller has to
  // write the rest.
  if (write_limit_ != 0) bytes = bytes.first(std::min(bytes.size(), write_limit_));
  return inner_.Write(fd, bytes);
}


int FaultyFileSystem::Close(int fd) {
  // Unlike the other operations, this one goes through even when a fault is set. The descriptor is
  // really closed and leaves open_, so a test of a failing close leaks nothing; the fault then
  // takes the place of the real result.
  const int fault = Fault("close");
  const int result = inner_.Close(fd);
  open_.erase(fd);
  return fault != 0 ? fault : result;
}


ssize_t FaultyFileSystem::WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  if (const int fault = Fault("pwrite")) return fault;
  // Shares write_limit_ with Write, so one setting shortens both kinds of write.
  if (write_limit_ != 0) bytes = bytes.first(std::min(bytes.size(), write_limit_));
  return inner_.WriteAt(fd, bytes, offset);
}


int FaultyFileSystem::SizeLimit(rlim_t& limit) {
  if (const int fault = Fault("getrlimit")) return fault;
  // A limit set for the test replaces the real one, so limits can be tried without changing the
  // process. A fault still comes before it.
  if (!size_limit_) return inner_.SizeLimit(limit);
  limit = *size_limit_;
  return 0;
}

ssize_t FaultyFileSystem::ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) {
  if (const int fault = Fault("pread")) return fault;
  if (read_limit_ != 0) buffer = buffer.first(std::min(buffer.size(), read_limit_));
  return inner_.ReadAt(fd, buffer, offset);
}






// Returns at once and adds the time to clock_, so waiting costs a test no real time. The call is
// logged without asking Fault: it cannot fail, but it takes up a position that faults by number
// have to count.
void FaultyFileSystem::Sleep(std::int64_t milliseconds) {
  calls_.push_back("sleep");
  clock_ += milliseconds;
}














int FaultyFileSystem::Duplicate(int fd) {
  if (const int fault = Fault("dup")) return fault;
  const int copy = inner_.Duplicate(fd);
  if (copy >= 0) open_.insert(copy);
  return copy;
}


// The calls of the table: each fails as chosen, or is passed on.
#define DORNAKE_FAULTY_CALL(type, name, logged, parameters, arguments) \
  type FaultyFileSystem::name parameters {                             \
    if (const int fault = Fault(logged)) return fault;                 \
    return inner_.name arguments;                                      \
  }
DORNAKE_FILE_CALLS(DORNAKE_FAULTY_CALL)
#undef DORNAKE_FAULTY_CALL

}  // namespace dornake::testing
