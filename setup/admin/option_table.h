#pragma once

#include <getopt.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dornake {

// Every option of the command line, once, with all its facts: the parser's getopt_long
// table, its ranges and "goes with" rules, --help, and what the manual page, the bash
// completion and the Ansible module are checked against all come from this table.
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
  File,
  Format,
};

// The numbers an argument may be, both included.
struct NumberRange {
  std::int64_t least = 0;
  std::int64_t most = -1;  // below `least`: no range
  constexpr bool empty() const { return most < least; }
};

struct CommandOption {
  OptionId id;
  std::string_view name;                           // the long name, without "--"
  char short_name;                                 // 0: none
  std::string_view argument;                       // the argument's name in --help; empty: none
  std::string_view help;                           // what it does, one sentence without its rules
  std::string_view default_value = {};             // what an option not given stands for
  NumberRange range = {};                          // the numbers the argument may be
  std::span<const std::string_view> choices = {};  // the words the argument may be
  // The options this one goes with (any of them); empty: it goes with any. `with_form`:
  // with the form too, that is with no action at all.
  std::span<const OptionId> goes_with = {};
  bool with_form = false;
  // What completes its argument in bash: a folder, a file, a setting's name.
  enum class Completion {
    None,
    Folder,
    File,
    SettingName,
    Assignment,
    Choice
  } completion = Completion::None;
};

std::span<const CommandOption> CommandLineOptions();
const CommandOption& OptionById(OptionId id);
const CommandOption* OptionById(int id);

// "--wait"
std::string Dashed(const CommandOption& option);

// The option's place in --help: "-C, --directory=DIR" or "    --set NAME=VALUE".
std::string OptionSynopsis(const CommandOption& option);

// "--set, --set-from or the form": what the option goes with, as messages and --help say.
std::string GoesWithText(const CommandOption& option);

// "from 0 to 86400", "sh, json or text": what the argument may be; empty when anything.
std::string RangeText(const CommandOption& option);
// "5 by default"; empty without a default.
std::string DefaultText(const CommandOption& option);

// The option's default as a number (for --wait, the seconds).
std::int64_t NumberDefault(OptionId id);

// The option table as getopt_long(3) takes it, ended by a zeroed entry, and its short
// options (":hC:": a missing argument is told apart from an unknown option).
std::vector<struct option> GetoptLongOptions();
std::string GetoptShortOptions();

// The options of the table, as --help lists them, each help line wrapped to the screen.
std::string OptionsHelp();

// The usage lines of --help: one for the form and one for each action, with the options
// that go with it.
std::string UsageLines();

}  // namespace dornake
