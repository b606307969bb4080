#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "setup/file_system.h"

namespace dornake::testing {

// Passes every call on to another file system, except the calls chosen to fail: those
// give the chosen errno without being carried out (a close is still carried out, as a
// failing close(2) still releases the descriptor). Logs every call by name.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // Call number `call` (counted from 1 over all calls) fails with `error`.
  void FailCall(std::size_t call, int error) { faults_[call] = error; }
  // Reads give at most this many bytes; writes take at most this many.
  void LimitReads(std::size_t bytes) { read_limit_ = bytes; }
  void LimitWrites(std::size_t bytes) { write_limit_ = bytes; }

  // One name per call made, in order: "open-read", "open-write" and "create" for the
  // kinds of open, otherwise the name of the POSIX call.
  const std::vector<std::string>& calls() const { return calls_; }
  // Descriptors opened through this file system and not yet closed.
  const std::set<int>& open_descriptors() const { return open_; }

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override;
  ssize_t Write(int fd, std::span<const std::uint8_t> bytes) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Truncate(int fd, off_t length) override;
  int FileStatus(int fd, struct stat& status) override;
  int ChangeMode(int fd, mode_t mode) override;
  int ChangeOwner(int fd, uid_t owner, gid_t group) override;
  int PathStatus(const std::string& path, struct stat& status) override;
  int LinkStatus(const std::string& path, struct stat& status) override;
  int ReadLink(const std::string& path, std::string& target) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  std::uint32_t ProcessId() override { return inner_.ProcessId(); }

 private:
  // Logs the call; gives minus the errno it is to fail with, or 0.
  int Fault(std::string name);

  FileSystem& inner_;
  std::map<std::size_t, int> faults_;
  std::size_t read_limit_ = 0;
  std::size_t write_limit_ = 0;
  std::vector<std::string> calls_;
  std::set<int> open_;
};

}  // namespace dornake::testing
