#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dornake {

inline constexpr std::string_view ProgramName = "dornake-setup";

// The exit status of a usage error, or of a value that cannot be stored.
inline constexpr int kExitUsage = 2;

// A setting to change, as given: its number and the value's bytes.
struct SettingChange {
  int number = 0;
  std::string value;
  bool utf8 = false;  // UTF-8 whatever the locale, as JSON is
};

// What the arguments ask for. Without arguments: the interactive run.
struct CommandLine {
  enum class Action { Interactive, Help, Version, Show, Get, Check, Set, UsageError };
  Action action = Action::Interactive;
  std::vector<std::string> directories;  // each -C in turn, the later ones within the earlier
  bool json = false;
  bool shell = false;  // --format=sh: NAME='VALUE' lines for the shell's eval
  bool dry_run = false;
  bool create = false;  // a missing DORNAKE.CFG is made
  bool backup = false;  // the old file is kept when it changes
  int get = 0;          // the setting --get names
  std::vector<SettingChange> changes;
  std::string set_from;  // the file of --set-from, "-" for standard input; empty: none
  std::string file;      // --file: the settings file itself; empty: DORNAKE.CFG
  // --wait: how many seconds a save waits for a lock another program holds; nothing for
  // the table's default.
  std::optional<int> wait_seconds;
  std::string error;  // for a usage error: what is wrong, naming the argument
};

// Reads the arguments after the program's name with getopt_long(3), so that options may
// be abbreviated and take their argument after '=' or as the next argument. --help and
// --version answer at once, as soon as they are met; anything malformed is a usage error.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

// What --help and --version print.
std::string HelpText();
std::string VersionText();

}  // namespace dornake
