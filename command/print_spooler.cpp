/*
 * Prints a file by running the first usable spooler on the search path. PrintFile gets the folders
 * from SearchPath and a program in them from FindSpooler, then turns the way that program ended
 * into one message and an exit status. Nothing is kept between calls: programs are looked up and
 * run through the CommandSystem of the context.
 */
#include "command/print_spooler.h"

#include <cstring>

namespace dornake::command {

namespace {

constexpr std::string_view kSpoolers[] = {"lp", "lpr"};
constexpr std::string_view kPathVariable = "PATH=";

// A file name that begins with '-' would be taken as an option by the spooler.
std::string AsOperand(const std::string& path) {
  return path.starts_with('-') ? "./" + path : path;
}

}  // namespace

std::string SearchPath(const std::vector<std::string>& environment) {
  // The first PATH entry wins. A PATH that is set but empty gives an empty path, not the default,
  // and then no spooler is found.
  for (const std::string& entry : environment) {
    if (entry.starts_with(kPathVariable)) return entry.substr(kPathVariable.size());
  }
  return std::string(kDefaultSearchPath);
}

std::optional<Spooler> FindSpooler(std::string_view search_path, CommandSystem& system) {
  // Names outside, folders inside: an lp in the last folder beats an lpr in the first.
  for (std::string_view name : kSpoolers) {
    std::string_view rest = search_path;
    for (;;) {
      const std::size_t colon = rest.find(':');
      std::string folder(rest.substr(0, colon));
      if (folder.starts_with('/')) {
        if (!folder.ends_with('/')) folder += '/';
        std::string program = folder + std::string(name);
        if (system.IsProgram(program)) return Spooler{std::string(name), std::move(program)};
      }
      // The last folder must leave the loop here: npos + 1 wraps to 0, so nothing would be removed
      // and the same folder would be tried for ever.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

int PrintFile(const std::string& path, const std::string& shown_name,
              const CommandContext& context) {
  const std::optional<Spooler> spooler =
      FindSpooler(SearchPath(context.environment), context.system);
  if (!spooler) {
    context.err << kMessagePrefix << "no print spooler (lp or lpr) on PATH, " << shown_name
                << " not printed\n";
    return kCommandFailed;
  }

  const ProgramEnd end = context.system.RunProgram(spooler->path, {spooler->name, AsOperand(path)},
                                                   context.environment);
  // Looked at first, as a program that did not start has no status or signal to report.
  if (end.start_error != 0) {
    context.err << kMessagePrefix << "cannot start " << spooler->path << ": "
                << std::strerror(end.start_error) << ", " << shown_name << " not printed\n";
    return kCommandFailed;
  }
  if (end.exited && end.status == 0) {
    context.out << shown_name << " sent to the printer\n";
    return kCommandDone;
  }
  context.err << kMessagePrefix << "the printer did not take " << shown_name << " (";
  if (end.exited) {
    context.err << spooler->name << " ended with status " << end.status;
  } else if (end.signal != 0) {
    context.err << spooler->name << " was stopped by signal " << end.signal;
  } else {
    context.err << "the end of " << spooler->name << " is not known";
  }
  context.err << "; is a printer set up?)\n";
  return kCommandFailed;
}

}  // namespace dornake::command
