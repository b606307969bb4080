#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dornake::testing {

struct ProgramRun {
  bool finished = false;  // false: it was still running at the deadline and was killed
  int exit_status = -1;
  std::string out;
  std::string err;
};

// How a program is started, beyond its words, environment and folder.
struct RunOptions {
  std::filesystem::path input = "/dev/null";  // the file that is its standard input
  bool own_session = false;               // a session of its own: no controlling terminal to open
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, in bytes
  // Where standard output and error both go, when not to the pipes that collect them; its
  // bytes are the run's `out` once the program has ended.
  std::filesystem::path output;
  std::chrono::milliseconds deadline = std::chrono::seconds(20);
};

// Runs `program` with `arguments` (its name first) and exactly `environment`, in
// `directory`, and collects what it writes. The one fork-and-exec runner of the tests
// that run a program without a terminal (PtySession runs one in a terminal).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory, const RunOptions& options);
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The folder of the project's built programs (DORNAKE_BINARY_DIR, set by the test runner).
std::filesystem::path BinaryDirectory();

}  // namespace dornake::testing
