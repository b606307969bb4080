/*
 * Turns the words of a command line into one CommandLine value, and builds the help and version
 * texts. getopt_long splits the words. A Parser made for the one call then applies each option as
 * it comes, and stops at the first error or at a request for help or the version. Rules about
 * which options go together wait until every word has been read, so the order of the options does
 * not matter to them. Errors are not thrown: they come back as the UsageError action with their
 * message.
 */
#include "setup/admin/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "setup/admin/option_table.h"
#include "setup/admin/setting_names.h"

namespace dornake {

namespace {

using Action = CommandLine::Action;

// Whether getopt refused `option` in the long form `argument`. In a cluster of short
// options getopt has not moved past the cluster yet, so `argument` may be the one before.
bool LongForm(std::string_view argument, int option) {
  if (!argument.starts_with("--")) return false;
  // getopt_long leaves optopt at 0 when a long option is unknown or ambiguous; a refused short
  // option leaves its character there.
  if (option == 0) return true;
  // Without a '=', find gives npos and the length stays huge, so substr takes the rest: "--json"
  // and "--json=1" both give "json".
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  const CommandOption* entry = OptionById(option);
  // A prefix is enough, since getopt_long accepts abbreviations and the word may hold one.
  return entry != nullptr && !name.empty() && entry->name.starts_with(name);
}

// What getopt_long refused, in its own words (its messages are off: they would go to
// the process's standard error, not to the run's).
std::string Refusal(int answer, std::string_view argument, int option) {
  const bool long_form = LongForm(argument, option);
  if (answer == ':') {
    if (!long_form) return "option requires an argument -- '" + std::string(1, char(option)) + "'";
    // LongForm has already found this id in the table, so the pointer is not null here, nor in the
    // "doesn't allow an argument" case below.
    return "option '" + Dashed(*OptionById(option)) + "' requires an argument";
  }
  if (!long_form) return "invalid option -- '" + std::string(1, char(option)) + "'";
  if (option != 0) return "option '" + Dashed(*OptionById(option)) + "' doesn't allow an argument";
  // Only unknown and ambiguous long options are left. Counting the table's names that start with
  // the given text tells them apart: "--f=x" gives "f", which begins both file and format, so it
  // is ambiguous.
  const std::string_view given = argument.substr(2, argument.find('=') - 2);
  std::string possible;
  int matches = 0;
  for (const CommandOption& entry : CommandLineOptions()) {
    if (!entry.name.starts_with(given)) continue;
    possible += " '" + Dashed(entry) + "'";
    ++matches;
  }
  // For "--=x" the given name is empty and would match the whole table, so it is reported as
  // unrecognized instead.
  if (matches > 1 && !given.empty()) {
    return "option '" + std::string(argument) + "' is ambiguous; possibilities:" + possible;
  }
  return "unrecognized option '" + std::string(argument) + "'";
}

// The action an option asks for; --set and --set-from are one.
Action ActionOf(OptionId id) {
  switch (id) {
    case OptionId::Show:
      return Action::Show;
    case OptionId::Get:
      return Action::Get;
    case OptionId::Check:
      return Action::Check;
    case OptionId::Set:
    case OptionId::SetFrom:
      return Action::Set;
    // Options that choose no action land here. GoesWithAction handles Interactive before it
    // compares, so this value never matches there.
    default:
      return Action::Interactive;
  }
}

// Holds what is gathered from one command line. It serves for a single Parse, which moves the
// result out. The Interactive action stands for "none chosen yet".
class Parser {
 public:
  CommandLine Parse(std::span<const std::string> arguments) {
    // getopt wants writable char* and may reorder argv, so it works on copies; argv points into
    // them, and they must not change while it is in use.
    std::vector<std::string> copies(arguments.begin(), arguments.end());
    std::string program(ProgramName);
    std::vector<char*> argv = {program.data()};
    for (std::string& copy : copies) argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    const std::vector<struct option> options = GetoptLongOptions();
    const std::string shorts = GetoptShortOptions();

    // optind 0: getopt starts afresh, as it must for each command line of a test.
    optind = 0;
    opterr = 0;
    // The first outcome wins: "--help --bogus" gives the help, "--bogus --help" the error.
    while (!done()) {
      const int answer = getopt_long(argc, argv.data(), shorts.c_str(), options.data(), nullptr);
      if (answer == -1) break;
      if (answer == '?' || answer == ':') {
        Fail(Refusal(answer, argv[static_cast<std::size_t>(optind - 1)], optopt));
      } else {
        // optarg is null for an option without an argument. "--file=" gives an empty string as
        // well, which the setters that need a value refuse.
        Apply(answer, optarg != nullptr ? optarg : "");
      }
    }
    if (!done() && optind < argc)
      Fail("unexpected argument '" + std::string(argv[static_cast<std::size_t>(optind)]) + "'");
    if (!done()) CheckCombination();
    return std::move(line_);
  }

 private:
  bool done() const {
    return line_.action == Action::Help || line_.action == Action::Version || failed();
  }
  bool failed() const { return line_.action == Action::UsageError; }

  void Fail(std::string error) {
    line_.action = Action::UsageError;
    line_.error = std::move(error);
  }

  void Apply(int id, const std::string& value) {
    given_.push_back(static_cast<OptionId>(id));
    switch (static_cast<OptionId>(id)) {
      case OptionId::Help:
        line_.action = Action::Help;
        break;
      case OptionId::Version:
        line_.action = Action::Version;
        break;
      case OptionId::Directory:
        if (value.empty()) return Fail("option '--directory' needs a folder name");
        line_.directories.push_back(value);
        break;
      case OptionId::Show:
        Choose(Action::Show, "--show");
        break;
      case OptionId::Check:
        Choose(Action::Check, "--check");
        break;
      case OptionId::Get:
        return Get(value);
      case OptionId::Set:
        Choose(Action::Set, "--set");
        // Choose may just have failed; AddChange then returns at once, so the first message is
        // kept.
        return AddChange(value);
      case OptionId::SetFrom:
        return SetFrom(value);
      case OptionId::Create:
        line_.create = true;
        break;
      case OptionId::Backup:
        line_.backup = true;
        break;
      case OptionId::DryRun:
        line_.dry_run = true;
        break;
      case OptionId::Json:
        line_.json = true;
        break;
      case OptionId::Wait:
        return SetWait(value);
      case OptionId::File:
        return SetFile(value);
      case OptionId::Format:
        return SetFormat(value);
    }
  }

  void SetFrom(const std::string& value) {
    Choose(Action::Set, "--set-from");
    if (failed()) return;
    if (value.empty()) return Fail("option '--set-from' needs a file name, or '-'");
    // An empty set_from means "not given", which is why an empty value must be refused before this
    // test.
    if (!line_.set_from.empty()) return Fail("--set-from is given twice");
    line_.set_from = value;
  }

  void SetFile(const std::string& value) {
    if (value.empty()) return Fail("option '--file' needs a file name");
    if (!line_.file.empty()) return Fail("--file is given twice");
    line_.file = value;
  }

  void SetFormat(const std::string& value) {
    const CommandOption& option = OptionById(OptionId::Format);
    if (std::find(option.choices.begin(), option.choices.end(), value) == option.choices.end()) {
      return Fail("option '--format' takes " + RangeText(option) + ", not '" + value + "'");
    }
    // Only kept for now: --json may still follow, so CheckCombination settles the two. A later
    // --format replaces an earlier one.
    format_ = value;
  }

  void SetWait(const std::string& value) {
    const CommandOption& option = OptionById(OptionId::Wait);
    std::int64_t seconds = 0;
    // Digits only: from_chars alone would take a sign.
    const bool digits = !value.empty() && value.size() <= 18 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    // At most 18 digits get here, and 999999999999999999 fits in 64 bits, so the conversion cannot
    // overflow.
    if (digits) std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (!digits || seconds < option.range.least || seconds > option.range.most) {
      return Fail("option '--wait' needs a number of seconds " + RangeText(option) + ", not '" +
                  value + "'");
    }
    // The table's upper bound has to fit in an int for this cast to keep the value.
    line_.wait_seconds = static_cast<int>(seconds);
  }

  void Choose(Action action, std::string_view option) {
    if (failed()) return;
    // The same action may be chosen again, so --set can be repeated and mixed with --set-from;
    // --get refuses its own repetition.
    if (line_.action != Action::Interactive && line_.action != action) {
      return Fail(std::string(chosen_) + " and " + std::string(option) + " cannot be combined");
    }
    line_.action = action;
    // Only a view is stored, so callers must pass text that outlives the parser, as the literals
    // here do.
    chosen_ = option;
  }

  void Get(const std::string& name) {
    // Must be read before Choose, which makes the action Get in either case.
    const bool again = line_.action == Action::Get;
    Choose(Action::Get, "--get");
    if (failed()) return;
    if (again) return Fail("--get is given twice");
    const std::optional<int> number = SettingByName(name);
    if (!number) return Fail("--get: no setting is named '" + name + "'");
    line_.get = *number;
  }

  void AddChange(const std::string& assignment) {
    if (failed()) return;
    // The first '=' divides name from value, so "3=A=B" gives setting 3 the value "A=B", and "3="
    // gives it an empty one.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      return Fail("option '--set' needs NAME=VALUE, not '" + assignment + "'");
    }
    const std::string name = assignment.substr(0, equals);
    const std::optional<int> number = SettingByName(name);
    if (!number) return Fail("--set: no setting is named '" + name + "'");
    for (const SettingChange& change : line_.changes) {
      // Compared by number, so a setting given once by number and once by name still counts as
      // twice.
      if (change.number == *number) {
        return Fail("--set: " + std::string(SettingKey(*number)) + " is given twice");
      }
    }
    line_.changes.push_back({*number, assignment.substr(equals + 1)});
  }

  // Whether the action chosen is one that `option` goes with.
  bool GoesWithAction(const CommandOption& option) const {
    if (line_.action == Action::Interactive) return option.with_form;
    // Compared as actions, not as options: an entry that lists --set also goes with --set-from.
    return std::any_of(option.goes_with.begin(), option.goes_with.end(),
                       [&](OptionId with) { return ActionOf(with) == line_.action; });
  }

  void CheckCombination() {
    for (const CommandOption& option : CommandLineOptions()) {
      // Options with neither a partner list nor a place on the form carry no rule to check.
      if (option.goes_with.empty() && !option.with_form) continue;
      if (std::find(given_.begin(), given_.end(), option.id) == given_.end()) continue;
      if (!GoesWithAction(option)) {
        return Fail("option '" + Dashed(option) + "' goes with " + GoesWithText(option));
      }
    }
    if (format_.empty()) return;
    if (line_.json && format_ != "json") {
      return Fail("--json and --format=" + format_ + " cannot be combined");
    }
    // A --json already given is never undone here, as a different format was refused just above.
    line_.json = format_ == "json";
    line_.shell = format_ == "sh";
  }

  CommandLine line_;
  std::string_view chosen_;      // the action's option: "--show"
  std::vector<OptionId> given_;  // every option met
  std::string format_;           // --format's word; empty: not given
};

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
  // Each call has a fresh Parser, but getopt's own variables are shared by the whole process, so
  // two threads must not parse at once.
  return Parser().Parse(arguments);
}

std::string HelpText() {
  std::string text =
      UsageLines() +
      "Maintain DORNAKE.CFG, the configuration file of the Dornake invoicing application.\n"
      "Without --show, --get, --check, --set or --set-from, edit the settings on the\n"
      "full-screen form.\n"
      "\n" +
      OptionsHelp() +
      "\n"
      "Long options may be abbreviated to any prefix that names one option.\n"
      "NAME is a setting's number or its name ('-' may stand for '_'):\n";
  for (int n = 1; n <= kSettingCount; ++n) {
    std::string line = "  " + std::to_string(n) + "  " + std::string(SettingKey(n));
    // Pads the row so that the labels line up. The number and its spaces take 5 columns, so a key
    // longer than 23 characters would be cut.
    line.resize(28, ' ');
    text += line + LabelName(n) + "\n";
  }
  text +=
      "VALUE is UTF-8 on a UTF-8 locale and is stored in code page 437; the values of\n"
      "--set-from are JSON strings, always UTF-8.\n"
      "\n"
      "Exit status: 0 done (also when nothing needed changing), 1 DORNAKE.CFG failed to\n"
      "load or save, or --check found a setting a save would change, or the output\n"
      "could not be written (\"saved, but\" says the file was saved), 2 a usage error\n"
      "or a value that cannot be stored.\n"
      "See dornake-setup(1) for more.\n";
  return text;
}

std::string VersionText() {
  // DORNAKE_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time.
  return std::string(ProgramName) +
         " " DORNAKE_VERSION
         "\n"
         "Copyright (C) 2026 dornake-setup maintainers\n"
         "License MIT: <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace dornake
