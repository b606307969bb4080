#pragma once

#include <ostream>
#include <string>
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

// Carries out a command line of the form /C <command> <operands...>, one word per
// argument (the program's own name not included), and gives the exit status. The
// switch and the command are matched without regard to case. When the command fails
// with someone at the terminal, its message goes to the terminal (`out`) and is
// followed by kPressAnyKey and a wait for a key: the program that started the
// interpreter may clear the screen as soon as it ends. Without a terminal the message
// goes to `err` and the interpreter ends at once. --help and --version are answered on
// `out`.
int RunCommandLine(const std::vector<std::string>& words, const CommandContext& context);

// Whether `a` and `b` are the same text when ASCII letters are taken without case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// Prefix of every message of the interpreter.
inline constexpr std::string_view kMessagePrefix = "dornake-command: ";
inline constexpr std::string_view kPressAnyKey = "Press any key to continue";
inline constexpr std::string_view kUsage = "usage: dornake-command /C COPY <file> LPT1:";
// What --help writes.
std::string HelpText();
// What --version writes: "dornake-command <version>".
std::string VersionLine();

}  // namespace dornake::command
