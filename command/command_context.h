#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_system.h"

namespace dornake::command {

// Exit statuses of the interpreter.
inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFailed = 1;
inline constexpr int kCommandNotUnderstood = 2;

// What a command works with: the environment it was given, the system calls and the
// two output streams.
struct CommandContext {
  std::vector<std::string> environment;  // "NAME=value"
  CommandSystem& system;
  std::ostream& out;
  std::ostream& err;
};

// Prefix of every message of the interpreter.
inline constexpr std::string_view kMessagePrefix = "dornake-command: ";

// Whether `a` and `b` are the same text when ASCII letters are taken without case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace dornake::command
