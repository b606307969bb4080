#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_directory.h"

namespace dornake::testing {

// A fresh folder that is the working directory while the object lives; removed with
// everything in it afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  TempDirectory folder_;
  std::string path_;
};

// The umask for as long as the object lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();

 private:
  mode_t previous_;
};

void WriteBytes(const std::string& path, std::string_view bytes);
mode_t PermissionBits(const std::string& path);

// Runs `action`; gives the words of the failure that ended the run, or nullopt if it
// returned. A normal end or a break gives a text saying so.
std::optional<std::string> FailureOf(const std::function<void()>& action);

// The user and group that tests drop to, since root may write any file.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Runs `task` in a forked child that has given up root for nobody; gives what the task
// returned, or nullopt when the child cannot become nobody (not started as root).
std::optional<std::string> RunAsNobody(const std::function<std::string()>& task);

}  // namespace dornake::testing
