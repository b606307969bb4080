#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/command_context.h"

namespace dornake::command {

// Where programs are looked for when the environment has no PATH.
inline constexpr std::string_view kDefaultSearchPath = "/usr/bin:/bin";

// The value of PATH in `environment`, or the default search path without one.
std::string SearchPath(const std::vector<std::string>& environment);

struct Spooler {
  std::string name;  // "lp" or "lpr"
  std::string path;  // the program file found for it
};

// The system's print spooler: `lp` in the first folder of `search_path` that has it,
// else `lpr` likewise. Only absolute folders count: an empty or relative entry would
// let the working directory decide what runs.
std::optional<Spooler> FindSpooler(std::string_view search_path, CommandSystem& system);

// Hands the file at `path` to the spooler, and says how that went, naming the file as
// `shown_name`. Gives the exit status.
int PrintFile(const std::string& path, const std::string& shown_name,
              const CommandContext& context);

}  // namespace dornake::command
