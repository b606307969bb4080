#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/command_context.h"

namespace dornake::command {

// Carries out a command line of the form /C <command> <operands...>, one word per
// argument (the program's own name not included), and gives the exit status. The
// switch and the command are matched without regard to case. When the command fails
// with someone at the terminal, its message goes to the terminal (`out`) and is
// followed by kPressAnyKey and a wait for a key: the program that started the
// interpreter may clear the screen as soon as it ends. Without a terminal the message
// goes to `err` and the interpreter ends at once. --help and --version are answered on
// `out`.
int RunCommandLine(const std::vector<std::string>& words, const CommandContext& context);

inline constexpr std::string_view kPressAnyKey = "Press any key to continue";
inline constexpr std::string_view kUsage = "usage: dornake-command /C COPY <file> LPT1:";
// What --help writes.
std::string HelpText();
// What --version writes: "dornake-command <version>".
std::string VersionLine();

}  // namespace dornake::command
