#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "testing/pseudo_terminal.h"

namespace dornake::bench {

// What to start: the program, its arguments and whole environment, and its folder.
struct RawProgram {
  std::string program;
  std::vector<std::string> arguments;  // after the program's name
  std::vector<std::string> environment;
  std::string working_directory;
};

// A program started on a fresh 80x25 pseudo-terminal of its own, as a shell starts it
// (posix_spawn, a session of its own, the terminal its controlling one), with nothing
// between it and the bench: what it writes is read as it comes and never parsed, and
// nothing answers its questions. Killed and reaped with the object.
class RawStart {
 public:
  explicit RawStart(const RawProgram& program);
  ~RawStart();
  RawStart(const RawStart&) = delete;
  RawStart& operator=(const RawStart&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  // Reads until `count` bytes in all have come; false at the deadline.
  bool ReadBytes(std::size_t count, std::chrono::milliseconds deadline);
  // Reads until nothing more comes for `quiet`, as a program waiting for a key is.
  void ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline);
  // The process's page faults so far, minor and major (/proc/<pid>/stat).
  long PageFaults() const;

 private:
  // Takes what has come within `timeout_ms`; false when nothing did.
  bool Pump(int timeout_ms);

  testing::PseudoTerminal terminal_;
  pid_t pid_ = -1;
  std::string output_;
};

// Milliseconds from the start of `program` to its `bytes`-th byte read.
double MillisecondsToBytes(const RawProgram& program, std::size_t bytes);

}  // namespace dornake::bench
