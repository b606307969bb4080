/*
 * Keeps the command-line options in one table and derives from it both the tables getopt_long
 * needs and the option list of --help. An entry added to kOptions therefore reaches the parser's
 * tables and the help together.
 */
#include "setup/admin/option_table.h"

namespace dornake {

namespace {

// Order of --help.
constexpr CommandOption kOptions[] = {
    {OptionId::Directory, "directory", 'C', "DIR",
     "use DIR/DORNAKE.CFG (and DIR/DORNAKE2.DOC) instead of\nthe current folder's"},
    {OptionId::Show, "show", 0, "", "print the eight settings, one a line"},
    {OptionId::Get, "get", 0, "NAME", "print the one setting NAME"},
    {OptionId::Check, "check", 0, "",
     "tell whether DORNAKE.CFG loads and every setting would\nsurvive a save unchanged"},
    {OptionId::Set, "set", 0, "NAME=VALUE",
     "change a setting and save; may be given for several\nsettings, which are saved together"},
    {OptionId::SetFrom, "set-from", 0, "FILE",
     "change the settings of a JSON object in FILE ('-':\nstandard input), as --show --json "
     "prints it"},
    {OptionId::Create, "create", 0, "",
     "with --set or --set-from: make a missing DORNAKE.CFG,\nthe settings not given empty"},
    {OptionId::Backup, "backup", 0, "",
     "with --set or --set-from: keep the old file as\nDORNAKE.CFG.<date>@<time>~ when it changes"},
    {OptionId::Wait, "wait", 0, "SECONDS",
     "with --set, --set-from or the form: wait so long for\nDORNAKE.CFG while another program "
     "locks it (0: not at\nall; 5 by default), then fail with \"Permission denied\""},
    {OptionId::DryRun, "dry-run", 0, "",
     "with --set or --set-from: tell what would change,\nwrite nothing"},
    {OptionId::Json, "json", 0, "",
     "with --show, --get, --check, --set or --set-from:\nanswer in JSON"},
    {OptionId::Help, "help", 'h', "", "print this help and exit"},
    {OptionId::Version, "version", 0, "", "print the version and exit"},
};

// Where the help text of an option begins.
constexpr std::size_t kHelpColumn = 24;

}  // namespace

// The span points into a table that lasts as long as the program, so callers may keep it.
std::span<const CommandOption> CommandLineOptions() {
  return kOptions;
}

std::string OptionSynopsis(const CommandOption& option) {
  // The four spaces are as wide as "-C, ", so the long names line up whether or not there is a
  // short one.
  std::string text = option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
  text += "--" + std::string(option.name);
  if (!option.argument.empty()) {
    // A short option's argument is shown as getopt takes it for both: "--directory=DIR".
    text += (option.short_name != 0 ? "=" : " ") + std::string(option.argument);
  }
  return text;
}

std::vector<struct option> GetoptLongOptions() {
  std::vector<struct option> table;
  for (const CommandOption& entry : kOptions) {
    // getopt_long expects a C string, and data() gives one only because the names in the table are
    // whole string literals. The null flag makes getopt_long return the last field, the option's
    // id.
    table.push_back({entry.name.data(), entry.argument.empty() ? no_argument : required_argument,
                     nullptr, static_cast<int>(entry.id)});
  }
  // getopt_long has no count and stops at this entry.
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

std::string GetoptShortOptions() {
  // '+': the first argument that is no option ends them, as the form takes none.
  std::string shorts = "+:";
  // A colon after a letter says that it takes an argument. The present table gives "+:C:h".
  for (const CommandOption& entry : kOptions) {
    if (entry.short_name == 0) continue;
    shorts += entry.short_name;
    if (!entry.argument.empty()) shorts += ':';
  }
  return shorts;
}

std::string OptionsHelp() {
  std::string text;
  for (const CommandOption& entry : kOptions) {
    std::string line = "  " + OptionSynopsis(entry);
    // "  -C, --directory=DIR" is 21 characters, so 3 spaces follow and the help begins at column
    // 24. A line of 24 characters or more would get its help on the next line, indented as far.
    line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                      : "\n" + std::string(kHelpColumn, ' ');
    std::string_view help = entry.help;
    // Each part up to a line break is followed by the indent of the next line. The last part has
    // no break and is added after the loop.
    for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
      line += std::string(help.substr(0, end)) + "\n" + std::string(kHelpColumn, ' ');
      help.remove_prefix(end + 1);
    }
    text += line + std::string(help) + "\n";
  }
  return text;
}

}  // namespace dornake
