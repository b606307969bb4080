#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/model/console.h"
#include "setup/interpreter/process_runner.h"

namespace dornake {

inline constexpr std::string_view ManualCommand = "COPY DORNAKE2.DOC LPT1:";
// The interpreter that ships with the program, installed beside it; it is started when
// the environment names none.
inline constexpr std::string_view StandInInterpreter = "dornake-command";

// A directory given, or one looked up only when it is first asked for: finding where
// the program is installed costs the start a look into /proc that the form need not wait
// for, and most runs never ask.
class DirectoryWhenAsked {
 public:
  template <typename Path>
  requires std::convertible_to<const Path&, std::string> DirectoryWhenAsked(
      const Path& path)  // NOLINT(google-explicit-constructor): stands for a path
      : path_(path) {}
  explicit DirectoryWhenAsked(std::string (*find)()) : find_(find) {}

  const std::string& Get() const {
    if (find_ != nullptr) path_ = std::exchange(find_, nullptr)();
    return path_;
  }

 private:
  mutable std::string path_;
  mutable std::string (*find_)() = nullptr;
};

struct InterpreterContext {
  ProcessRunner& processes;
  std::vector<std::string> environment;  // the program's environment, "NAME=value"
  DirectoryWhenAsked program_directory;  // where the stand-in interpreter is installed
};

// Hands the manual to the printer through the command interpreter and waits for it.
void PrintManual(Console& console, const InterpreterContext& context);

// Carries out `command` through the command interpreter with the argument text
// "/C <command>", and waits for it. Its outcome is ignored; an interpreter that cannot
// be started ends the run.
void RunInterpreter(Console& console, const InterpreterContext& context, std::string_view command);

// The interpreter's program file: the rest of the first environment entry that begins
// with "COMSPEC=", else the stand-in in the program's directory. Empty when there is
// none that can be started: the stand-in is only looked for in an absolute directory.
std::string InterpreterProgram(const InterpreterContext& context);

// The argument list of the interpreter: its program file, then the words of the
// argument text as a C runtime splits them at blanks.
std::vector<std::string> InterpreterArguments(const std::string& program,
                                              std::string_view argument_text);

}  // namespace dornake
