#pragma once

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dornake {

// Every option of the command line, once: the parser's getopt_long table, --help and the
// manual page's OPTIONS are all made from or checked against this table.
enum class OptionId : int {
  Help = 'h',
  Directory = 'C',
  Version = 256,
  Show,
  Check,
  Get,
  Set,
  SetFrom,
  Create,
  Backup,
  DryRun,
  Json,
  Wait,
};

struct CommandOption {
  OptionId id;
  std::string_view name;      // the long name, without "--"
  char short_name;            // 0: none
  std::string_view argument;  // the argument's name in --help; empty: none
  std::string_view help;      // what it does, lines split by '\n'
};

std::span<const CommandOption> CommandLineOptions();

// The option's place in --help: "-C, --directory=DIR" or "    --set NAME=VALUE".
std::string OptionSynopsis(const CommandOption& option);

// The option table as getopt_long(3) takes it, ended by a zeroed entry, and its short
// options (":hC:": a missing argument is told apart from an unknown option).
std::vector<struct option> GetoptLongOptions();
std::string GetoptShortOptions();

// The options of the table, as --help lists them.
std::string OptionsHelp();

}  // namespace dornake
