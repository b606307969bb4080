#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace dornake::command::testing {

struct ProgramRun {
  bool finished = false;  // false: it was still running at the deadline and was killed
  int exit_status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` (its name first) and exactly `environment`, in
// `directory`, with standard input from /dev/null, and collects what it writes.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The folder of the project's built programs (DORNAKE_BINARY_DIR, set by the test runner).
std::filesystem::path BinaryDirectory();

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to the file `name` in the folder, with `permissions`.
  std::filesystem::path Write(
      const std::string& name, const std::string& content,
      std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);

 private:
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace dornake::command::testing
