/*
 * Holds the program's options in one constant table and derives from it whatever has to agree
 * about them: the two descriptions getopt_long needs, the option list and usage lines of --help,
 * and the phrases used in usage errors. A row's id is the link between them, since getopt_long
 * hands it back for a long option and OptionById finds the row again. The functions only read the
 * table and build new strings or vectors, so they may be called in any order. A new option needs a
 * row in kOptions; a new action also needs a place in UsageLines.
 */
#include "setup/admin/option_table.h"

#include <algorithm>
#include <charconv>

namespace dornake {

namespace {

using Completion = CommandOption::Completion;

// These lists give the actions an option may accompany. Their order is the order of the words in
// help and errors, here "--set or --set-from", which the tests compare literally.
constexpr OptionId kWithSet[] = {OptionId::Set, OptionId::SetFrom};
constexpr OptionId kWithShow[] = {OptionId::Show};
// Any action, but not the form: that is allowed by with_form alone, so --json without an action is
// a usage error.
constexpr OptionId kWithAnyAction[] = {OptionId::Show, OptionId::Get, OptionId::Check,
                                       OptionId::Set, OptionId::SetFrom};
// Shown in this order as "text, json or sh". The tests take the first as a valid argument.
constexpr std::string_view kFormats[] = {"text", "json", "sh"};

// Order of --help.
constexpr CommandOption kOptions[] = {
    {.id = OptionId::Directory,
     .name = "directory",
     .short_name = 'C',
     .argument = "DIR",
     .help = "use DIR/DORNAKE.CFG (and DIR/DORNAKE2.DOC) instead of the current folder's",
     .completion = Completion::Folder},
    {.id = OptionId::Show,
     .name = "show",
     .short_name = 0,
     .argument = "",
     .help = "print the eight settings, one a line"},
    {.id = OptionId::Get,
     .name = "get",
     .short_name = 0,
     .argument = "NAME",
     .help = "print the one setting NAME",
     .completion = Completion::SettingName},
    {.id = OptionId::Check,
     .name = "check",
     .short_name = 0,
     .argument = "",
     .help = "tell whether DORNAKE.CFG loads and every setting would survive a save unchanged"},
    {.id = OptionId::Set,
     .name = "set",
     .short_name = 0,
     .argument = "NAME=VALUE",
     .help = "change a setting and save; may be given for several settings, which are saved "
             "together",
     .completion = Completion::Assignment},
    {.id = OptionId::SetFrom,
     .name = "set-from",
     .short_name = 0,
     .argument = "FILE",
     .help = "change the settings of a JSON object in FILE ('-': standard input), as --show "
             "--json prints it",
     .completion = Completion::File},
    {.id = OptionId::File,
     .name = "file",
     .short_name = 0,
     .argument = "PATH",
     .help = "work on the settings file PATH, of any name, instead of DORNAKE.CFG",
     .goes_with = kWithAnyAction,
     .completion = Completion::File},
    {.id = OptionId::Create,
     .name = "create",
     .short_name = 0,
     .argument = "",
     .help = "make a missing DORNAKE.CFG, the settings not given empty",
     .goes_with = kWithSet},
    {.id = OptionId::Backup,
     .name = "backup",
     .short_name = 0,
     .argument = "",
     .help = "keep the old file as DORNAKE.CFG.<date>@<time>~ when it changes",
     .goes_with = kWithSet},
    {.id = OptionId::Wait,
     .name = "wait",
     .short_name = 0,
     .argument = "SECONDS",
     .help = "wait so long for DORNAKE.CFG while another program locks it (0: not at all), "
             "then fail with \"Permission denied\"",
     .default_value = "5",
     .range = {0, 86400},
     .goes_with = kWithSet,
     .with_form = true},
    {.id = OptionId::DryRun,
     .name = "dry-run",
     .short_name = 0,
     .argument = "",
     .help = "tell what would change, write nothing",
     .goes_with = kWithSet},
    {.id = OptionId::Json,
     .name = "json",
     .short_name = 0,
     .argument = "",
     .help = "answer in JSON",
     .goes_with = kWithAnyAction},
    {.id = OptionId::Format,
     .name = "format",
     .short_name = 0,
     .argument = "FORMAT",
     .help = "print the settings as text, as JSON (--json) or as NAME='VALUE' lines for the "
             "shell's eval",
     .default_value = "text",
     .choices = kFormats,
     .goes_with = kWithShow,
     .completion = Completion::Choice},
    {.id = OptionId::Help,
     .name = "help",
     .short_name = 'h',
     .argument = "",
     .help = "print this help and exit"},
    {.id = OptionId::Version,
     .name = "version",
     .short_name = 0,
     .argument = "",
     .help = "print the version and exit"},
};

// Where the help text of an option begins, and the width of --help's lines.
constexpr std::size_t kHelpColumn = 24;
// With the help text starting at column 24, 55 characters are left for it on a line.
constexpr std::size_t kWidth = 79;

// "a, b or c"
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Only the last item gets " or " before it: two items give "a or b", a single one stands
    // alone, and an empty list gives an empty text.
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

// The words of `text`, split at its spaces.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    // find returns npos when no space is left, and min turns that into the length of the rest, so
    // the last word is taken whole.
    const std::size_t end = std::min(text.find(' '), text.size());
    words.emplace_back(text.substr(0, end));
    // Drops the word and the space after it. After the last word there is no space, and removing
    // more than the view holds would be undefined, hence the min.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return words;
}

// `words` as lines of at most kWidth, the first after `first`, the others after `indent`.
std::string Wrapped(std::string first, const std::vector<std::string>& words, std::size_t indent) {
  std::string text;
  std::string line = std::move(first);
  bool fresh = true;  // no word on the line yet
  for (const std::string& word : words) {
    // The 1 is the space before the word. A word too long for any line is not broken: on a fresh
    // line it is placed whatever its length, so that line may pass kWidth.
    if (!fresh && line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = std::string(indent, ' ');
      fresh = true;
    }
    line += (fresh ? "" : " ") + word;
    fresh = false;
  }
  return text + line + "\n";
}

// The usage line's form of an option: "[--json]", "[--file PATH]".
std::string Bracketed(const CommandOption& option) {
  // The short form is preferred where there is one, which gives "[-C DIR]" and not "[--directory
  // DIR]".
  std::string text =
      "[" + (option.short_name != 0 ? std::string("-") + option.short_name : Dashed(option));
  if (!option.argument.empty()) text += " " + std::string(option.argument);
  return text + "]";
}

// Looks at the actions only; whether the option goes with the form is for the caller to ask of
// with_form.
bool GoesWith(const CommandOption& option, OptionId action) {
  return std::find(option.goes_with.begin(), option.goes_with.end(), action) !=
         option.goes_with.end();
}

}  // namespace

std::span<const CommandOption> CommandLineOptions() {
  return kOptions;
}

// Takes an int because that is what getopt_long returns. The result is null for a number that is
// no row's id, so callers with a number from outside must check it.
const CommandOption* OptionById(int id) {
  for (const CommandOption& entry : kOptions) {
    if (static_cast<int>(entry.id) == id) return &entry;
  }
  return nullptr;
}

// For ids known to have a row: the pointer is followed unchecked, so an OptionId must be in
// kOptions before it is used here.
const CommandOption& OptionById(OptionId id) {
  return *OptionById(static_cast<int>(id));
}

std::string Dashed(const CommandOption& option) {
  return "--" + std::string(option.name);
}

// Four spaces stand in for a missing "-C, ", so that the long names line up: "-C, --directory=DIR"
// above "    --get NAME".
std::string OptionSynopsis(const CommandOption& option) {
  std::string text = option.short_name != 0 ? std::string("-") + option.short_name + ", " : "    ";
  text += Dashed(option);
  if (!option.argument.empty()) {
    // A short option's argument is shown as getopt takes it for both: "--directory=DIR".
    text += (option.short_name != 0 ? "=" : " ") + std::string(option.argument);
  }
  return text;
}

// For --wait this gives "--set, --set-from or the form". The same words serve --help and the usage
// error.
std::string GoesWithText(const CommandOption& option) {
  std::vector<std::string> names;
  for (OptionId id : option.goes_with) names.push_back(Dashed(OptionById(id)));
  if (option.with_form) names.emplace_back("the form");
  return Listed(names);
}

// A range of numbers comes before choices: --wait gives "from 0 to 86400", --format "text, json or
// sh". An option with neither gives an empty text, by which OptionsHelp knows to add nothing.
std::string RangeText(const CommandOption& option) {
  if (!option.range.empty()) {
    return "from " + std::to_string(option.range.least) + " to " +
           std::to_string(option.range.most);
  }
  return Listed(std::vector<std::string>(option.choices.begin(), option.choices.end()));
}

std::string DefaultText(const CommandOption& option) {
  return option.default_value.empty() ? "" : std::string(option.default_value) + " by default";
}

// The result of from_chars is not looked at: a default that is empty or no number, such as "text",
// leaves the 0 set above. For --wait the answer is 5, in the unit of the option, seconds.
std::int64_t NumberDefault(OptionId id) {
  const std::string_view text = OptionById(id).default_value;
  std::int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::vector<struct option> GetoptLongOptions() {
  std::vector<struct option> table;
  for (const CommandOption& entry : kOptions) {
    // getopt_long reads the name as a C string, so a row's name must be a whole string literal and
    // not a piece of a longer one. With a null flag it returns the last field, the id, instead of
    // storing it.
    table.push_back({entry.name.data(), entry.argument.empty() ? no_argument : required_argument,
                     nullptr, static_cast<int>(entry.id)});
  }
  // getopt_long is given no length; it stops at this entry of zeros.
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

// Gives "+:C:h" for the present table. The ':' after the '+' makes getopt report a missing
// argument as ':' instead of '?' and print no message of its own; a ':' after a letter says that
// the letter takes an argument.
std::string GetoptShortOptions() {
  // '+': the first argument that is no option ends them, as the form takes none.
  std::string shorts = "+:";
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
    std::string help(entry.help);
    if (!entry.goes_with.empty()) help = "with " + GoesWithText(entry) + ": " + help;
    const std::string range = RangeText(entry);
    // The default is told only within these brackets, as in "(SECONDS: from 0 to 86400; 5 by
    // default)", so an option without range or choices shows none.
    if (!range.empty()) {
      help += " (" + std::string(entry.argument) + ": " + range;
      if (!entry.default_value.empty()) help += "; " + DefaultText(entry);
      help += ")";
    }
    std::string synopsis = "  " + OptionSynopsis(entry);
    // A synopsis that reaches the help column gets a line to itself, and the help starts on the
    // next one. At exactly 24 characters there would be no space between the two, hence >= and not
    // >.
    if (synopsis.size() >= kHelpColumn) {
      text += synopsis + "\n";
      synopsis.clear();
    }
    // The synopsis is shorter than the column by now, or empty, so this only pads and never cuts
    // it.
    synopsis.resize(kHelpColumn, ' ');
    text += Wrapped(std::move(synopsis), Words(help), kHelpColumn);
  }
  return text;
}

std::string UsageLines() {
  // The form (no action), then each action; --set-from shares --set's line.
  constexpr OptionId kActions[] = {OptionId::Help, OptionId::Show, OptionId::Get, OptionId::Check,
                                   OptionId::Set};
  const std::string program = "dornake-setup ";
  std::string text;
  for (OptionId action : kActions) {
    std::vector<std::string> words = {Bracketed(OptionById(OptionId::Directory))};
    // Written by hand for the "..." that says --set may be repeated. Both are in brackets because
    // either of them is enough.
    if (action == OptionId::Set) {
      words.push_back("[--set NAME=VALUE]...");
      words.push_back(Bracketed(OptionById(OptionId::SetFrom)));
    } else if (action != OptionId::Help) {
      const CommandOption& chosen = OptionById(action);
      words.push_back(Dashed(chosen));
      // Joined to the option's own word, so that Wrapped cannot break the line between "--get" and
      // "NAME".
      if (!chosen.argument.empty()) words.back() += " " + std::string(chosen.argument);
    }
    for (const CommandOption& entry : kOptions) {
      // OptionId::Help stands for the form in this loop, so its line lists the options with
      // with_form set: "Usage: dornake-setup [-C DIR] [--wait SECONDS]".
      if (action == OptionId::Help ? entry.with_form : GoesWith(entry, action)) {
        words.push_back(Bracketed(entry));
      }
    }
    // Both leads are 7 characters long, which puts the program's name in the same column on each
    // line. With the 14 of "dornake-setup " the continuation lines are indented by 21.
    const std::string lead = text.empty() ? "Usage: " : "  or:  ";
    text += Wrapped(lead + program, words, lead.size() + program.size());
  }
  return text;
}

}  // namespace dornake
