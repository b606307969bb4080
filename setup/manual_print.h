#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "setup/process_runner.h"

namespace dornake {

inline constexpr std::string_view ManualCommand = "COPY DORNAKE2.DOC LPT1:";

struct InterpreterContext {
  ProcessRunner& processes;
  std::vector<std::string> environment;  // the program's environment, "NAME=value"
  std::string program_directory;         // where the stand-in interpreter is installed
};

// Hands the manual to the printer through the command interpreter and waits for it.
void PrintManual(Console& console, const InterpreterContext& context);

}  // namespace dornake
