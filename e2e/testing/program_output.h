#pragma once

#include <string>
#include <vector>

namespace dornake::e2e {

// What a program run without a terminal left behind.
struct ProgramOutput {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `arguments`, standard input from /dev/null, in this process's
// folder, with `environment` as its whole environment, and waits for it.
ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment);

}  // namespace dornake::e2e
