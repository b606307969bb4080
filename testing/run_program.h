#pragma once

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

// Runs `program` with `arguments` (its name first) and exactly `environment`, in
// `directory`, with standard input from /dev/null, and collects what it writes. The one
// fork-and-exec runner of the tests that run a program without a terminal.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The folder of the project's built programs (DORNAKE_BINARY_DIR, set by the test runner).
std::filesystem::path BinaryDirectory();

}  // namespace dornake::testing
