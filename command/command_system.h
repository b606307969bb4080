#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dornake::command {

enum class PathKind { Missing, File, Directory, Other };

// How a program that the interpreter ran came to its end.
struct ProgramEnd {
  int start_error = 0;  // an error number when the program could not be started
  bool exited = false;  // it ended by itself, with `status`
  int status = 0;
  int signal = 0;  // else the signal that ended it
};

// The system calls of the interpreter, behind a seam that tests can fault.
class CommandSystem {
 public:
  virtual ~CommandSystem() = default;

  // What `path` names, symbolic links followed.
  virtual PathKind KindOf(const std::string& path) = 0;
  // The names in `directory`, "." and ".." left out; no value when it cannot be read.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& directory) = 0;
  // Whether `path` is a regular file that this process may run.
  virtual bool IsProgram(const std::string& path) = 0;
  // Starts `program` (no PATH search, no shell) with `arguments` (its name first) and
  // `environment`, and waits for its end.
  virtual ProgramEnd RunProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::vector<std::string>& environment) = 0;
  // Whether standard input and standard output are both a terminal: someone is there
  // to read a message and press a key.
  virtual bool AtTerminal() = 0;
  // Writes `prompt` to standard output and waits for one key on the terminal of
  // standard input, without echo and without waiting for Enter; the terminal's
  // settings are put back after it.
  virtual void WaitForKey(std::string_view prompt) = 0;
};

CommandSystem& RealCommandSystem();

}  // namespace dornake::command
