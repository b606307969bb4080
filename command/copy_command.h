#pragma once

#include <string>
#include <vector>

#include "command/command_context.h"

namespace dornake::command {

// COPY <file> <device>: hands the file to the print spooler when the device is the
// first printer (LPT1, LPT1:, PRN or PRN:, in any case). Gives the exit status.
int CopyCommand(const std::vector<std::string>& operands, const CommandContext& context);

// Whether `name` names the first printer.
bool IsFirstPrinter(std::string_view name);

enum class SourceLookup { Found, Missing, NotAFile, Ambiguous };
struct Source {
  SourceLookup lookup = SourceLookup::Missing;
  std::string path;  // the file found, spelt as it is in its folder
};

// Finds the file `name` as the PC would, without regard to the case of its last part:
// the name as written first, else the one entry of its folder that differs only in case.
Source FindSource(const std::string& name, CommandSystem& system);

}  // namespace dornake::command
