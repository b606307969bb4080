#pragma once

#include <string>
#include <vector>

#include "setup/file/file_system.h"

namespace dornake {

// The file system of a run with arguments: every call passed on, and the errno of each
// failed call kept, so that a failure can be told with the system's reason beside the
// form's words ("Path/File access error (Permission denied)").
class ReasonFileSystem : public FileSystem {
 public:
  explicit ReasonFileSystem(FileSystem& files) : files_(files) {}

  // The system's words for the failure that ended a load or save: those of the last
  // failed call whose errno gives that failure; empty when none does (a short file).
  std::string ReasonFor(int failure) const;
  void Forget() { errors_.clear(); }

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override;
  ssize_t Write(int fd, std::span<const std::uint8_t> bytes) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Truncate(int fd, off_t length) override;
  ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) override;
  int Reserve(int fd, off_t length) override;
  int SizeLimit(rlim_t& limit) override;
  ssize_t ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) override;
  int LockRecord(int fd, bool exclusive) override;
  int UnlockRecord(int fd) override;
  int LockWhole(int fd, bool exclusive) override;
  int GetFlags(int fd, int& flags) override;
  int SetFlags(int fd, int flags) override;
  int FileStatus(int fd, struct stat& status) override;
  int ChangeMode(int fd, mode_t mode) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int ListAttributes(int fd, std::string& names) override;
  int GetAttribute(int fd, const std::string& name, std::string& value) override;
  int SetAttribute(int fd, const std::string& name, const std::string& value) override;
  int RemoveAttribute(int fd, const std::string& name) override;
  int PathStatus(const std::string& path, struct stat& status) override;
  int LinkStatus(const std::string& path, struct stat& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNew(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int ListFolder(const std::string& path, std::vector<std::string>& names) override;
  std::uint32_t ProcessId() override { return files_.ProcessId(); }
  // Asked of processes that may be gone: no failure of the file's.
  int ProcessExists(std::uint32_t process) override { return files_.ProcessExists(process); }
  std::int64_t Milliseconds() override { return files_.Milliseconds(); }
  void Sleep(std::int64_t milliseconds) override { files_.Sleep(milliseconds); }

 private:
  struct Error {
    int error;
    bool lock;  // a lock another program holds
  };

  template <typename Result>
  Result Kept(Result result, bool lock = false) {
    if (result < 0) errors_.push_back({static_cast<int>(-result), lock});
    return result;
  }

  FileSystem& files_;
  std::vector<Error> errors_;
};

}  // namespace dornake
