#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "setup/file/file_system.h"

namespace dornake::testing {

// Passes every call on to another file system, except the calls chosen to fail: those
// give the chosen errno without being carried out (a close is still carried out, as a
// failing close(2) still releases the descriptor). Logs every call by name.
class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // Call number `call` (counted from 1 over all calls) fails with `error`.
  void FailCall(std::size_t call, int error) { faults_[call] = error; }
  // Every call of that name (as calls() logs it) fails with `error`.
  void FailEvery(const std::string& name, int error) { name_faults_[name] = error; }
  // Another program's act, just before the first call of that name.
  void BeforeFirst(const std::string& name, std::function<void()> act) { acts_[name] = act; }
  // Reads give at most this many bytes; writes take at most this many.
  void LimitReads(std::size_t bytes) { read_limit_ = bytes; }
  void LimitWrites(std::size_t bytes) { write_limit_ = bytes; }
  // SizeLimit gives this in place of the process's own limit.
  void LimitFileSize(rlim_t bytes) { size_limit_ = bytes; }

  // One name per call made, in order: "open-read", "open-write", "open-folder" and "create"
  // for the kinds of open, otherwise the name of the POSIX call.
  const std::vector<std::string>& calls() const { return calls_; }
  // Descriptors opened through this file system and not yet closed.
  const std::set<int>& open_descriptors() const { return open_; }

#define DORNAKE_FAULTY_CALL(type, name, logged, parameters, arguments) \
  type name parameters override;
  DORNAKE_FILE_CALLS(DORNAKE_FAULTY_CALL)
#undef DORNAKE_FAULTY_CALL
  int Open(int folder, const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override;
  ssize_t Write(int fd, std::span<const std::uint8_t> bytes) override;
  ssize_t ReadAt(int fd, std::span<std::uint8_t> buffer, off_t offset) override;
  ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) override;
  int Close(int fd) override;
  int SizeLimit(rlim_t& limit) override;
  int Duplicate(int fd) override;
  std::uint32_t ProcessId() override { return inner_.ProcessId(); }
  uid_t EffectiveUser() override { return inner_.EffectiveUser(); }
  // The clock moves only by the sleeps, so that a wait takes no time at all.
  std::int64_t Milliseconds() override { return clock_; }
  void Sleep(std::int64_t milliseconds) override;
  std::int64_t slept() const { return clock_; }

 private:
  // Logs the call; gives minus the errno it is to fail with, or 0.
  int Fault(std::string name);

  FileSystem& inner_;
  std::map<std::size_t, int> faults_;
  std::map<std::string, int> name_faults_;
  std::map<std::string, std::function<void()>> acts_;
  std::size_t read_limit_ = 0;
  std::size_t write_limit_ = 0;
  std::optional<rlim_t> size_limit_;
  std::vector<std::string> calls_;
  std::set<int> open_;
  std::int64_t clock_ = 0;
};

}  // namespace dornake::testing
