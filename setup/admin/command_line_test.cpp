/*
 * Feeds argument lists to ParseCommandLine and compares the CommandLine that comes back, and holds
 * the texts of --help, --version and the usage errors to fixed words. Cases mostly stand in tables
 * that a loop runs through, so a new case is a new row. Two of the tests walk CommandLineOptions()
 * instead and work out what to expect from the option table, so that a new option is covered
 * without a row here. One process parses many lists, while getopt_long keeps its place in global
 * variables; a case may therefore not depend on what an earlier call left behind.
 */
#include "setup/admin/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "setup/admin/option_table.h"
#include "setup/admin/setting_names.h"
#include "setup/file/file_lock.h"

namespace dornake {
namespace {

using Action = CommandLine::Action;

// The brackets show where one argument ends and the next begins, which spaces alone would hide:
// {"--set", "payable_to=Smith, Jones"} becomes "[--set] [payable_to=Smith, Jones]". An empty
// argument shows as "[]", an empty list as no text at all.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments)
    text += (text.empty() ? "" : " ") + ("[" + argument + "]");
  return text;
}

// One row of the table below: the arguments, then what they must give. With Action::UsageError the
// fields after the action are not compared, so such rows leave them empty.
struct Parsed {
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> directories;
  bool json;
  bool dry_run;
  std::vector<std::pair<int, std::string>> changes;
};

// Covers the accepted forms. A setting is split at its first '=', so "Tax-Percent=a=b" gives
// setting 7 the value "a=b", and "1=" gives setting 1 an empty value. The word after --set is its
// argument even when it looks like an option: "city=--show" sets the city and shows nothing.
TEST(CommandLineTest, ReadsWhatTheArgumentsAskFor) {
  // Abbreviations have to be unique: "--sh" fits only --show, whereas "--s" would fit --set as
  // well. In "-hC" the h answers before the missing argument of C is noticed.
  const Parsed cases[] = {
      {{}, Action::Interactive, {}, false, false, {}},
      {{"-C", "shop"}, Action::Interactive, {"shop"}, false, false, {}},
      {{"-Cshop"}, Action::Interactive, {"shop"}, false, false, {}},
      {{"--directory=shop"}, Action::Interactive, {"shop"}, false, false, {}},
      {{"--directory", "/srv/a", "-C", "b"},
       Action::Interactive,
       {"/srv/a", "b"},
       false,
       false,
       {}},
      {{"--show"}, Action::Show, {}, false, false, {}},
      {{"--json", "--show", "-C", "x"}, Action::Show, {"x"}, true, false, {}},
      {{"--show", "--show"}, Action::Show, {}, false, false, {}},
      {{"--check"}, Action::Check, {}, false, false, {}},
      {{"--set", "7=.06"}, Action::Set, {}, false, false, {{7, ".06"}}},
      {{"--set=tax_percent=.06"}, Action::Set, {}, false, false, {{7, ".06"}}},
      {{"--set", "Tax-Percent=a=b"}, Action::Set, {}, false, false, {{7, "a=b"}}},
      {{"--set", "1=", "--set", "payable_to=Smith, Jones", "--dry-run", "--json"},
       Action::Set,
       {},
       true,
       true,
       {{1, ""}, {8, "Smith, Jones"}}},
      {{"--set", "city=--show"}, Action::Set, {}, false, false, {{3, "--show"}}},
      {{"--set", "city", "--set", "2=x"}, Action::UsageError, {}, false, false, {}},
      // getopt_long's forms: abbreviations, '=' or the next argument, clustered shorts.
      {{"--sh"}, Action::Show, {}, false, false, {}},
      {{"--dir=shop", "--che", "--js"}, Action::Check, {"shop"}, true, false, {}},
      {{"--dir", "shop", "--set", "7=.06", "--dry"},
       Action::Set,
       {"shop"},
       false,
       true,
       {{7, ".06"}}},
      {{"--get", "tax-percent", "--json"}, Action::Get, {}, true, false, {}},
      {{"--set-from", "-", "--set", "1=a"}, Action::Set, {}, false, false, {{1, "a"}}},
      {{"-hC"}, Action::Help, {}, false, false, {}},
  };
  for (const Parsed& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    // Every failure within this round of the loop then names the arguments and the parser's own
    // error, which tells an unexpected usage error from a wrong field.
    SCOPED_TRACE(Joined(c.arguments) + " " + line.error);
    if (c.action == Action::UsageError) {
      EXPECT_EQ(line.action, Action::UsageError);
      continue;
    }
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.directories, c.directories);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.dry_run, c.dry_run);
    // Reduced to pairs of number and value, which compare with ==. The order is kept, so changes
    // must come back in the order they were given; the utf8 flag is left out of the comparison.
    std::vector<std::pair<int, std::string>> changes;
    for (const SettingChange& change : line.changes)
      changes.emplace_back(change.number, change.value);
    EXPECT_EQ(changes, c.changes);
  }
}

// The order of the arguments decides. In "--show --help --bogus" the unknown option is never
// reached, and in "--version --set" neither is the missing argument; in "--bogus --help" the error
// comes first and wins. A cluster such as "-hx" is read letter by letter in the same way.
TEST(CommandLineTest, HelpAndVersionAnswerAsSoAsTheyAreMet) {
  const std::pair<std::vector<std::string>, Action> cases[] = {
      {{"--help"}, Action::Help},
      {{"-h"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"--show", "--help", "--bogus"}, Action::Help},
      {{"-hx"}, Action::Help},
      {{"--version", "--set"}, Action::Version},
      {{"--bogus", "--help"}, Action::UsageError},
  };
  for (const auto& [arguments, action] : cases) {
    EXPECT_EQ(ParseCommandLine(arguments).action, action) << Joined(arguments);
  }
}

// The messages are compared whole, so a change of wording has to be made here too. Complaints
// about an argument give the option's full name ("--sh=1" is told about '--show'), while an
// unknown or ambiguous option is quoted as typed.
TEST(CommandLineTest, AMalformedCommandLineIsAUsageErrorThatNamesTheArgument) {
  // Some rows look alike but differ. "-C" lacks its argument, while "--directory=" has an empty
  // one, each with its own message. In "-Ch" the h is the folder's name and not --help, so the
  // error is about the -v that follows. Options may be abbreviated but settings may not: "tax"
  // names none. Repeats are found by setting number, so "7" and "tax-percent" are the same setting
  // given twice.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--Show"}, "unrecognized option '--Show'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, ""},  // --help comes first
      {{"-Ch", "-v"}, "invalid option -- 'v'"},
      {{"-C"}, "option requires an argument -- 'C'"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--directory="}, "option '--directory' needs a folder name"},
      {{"--set"}, "option '--set' requires an argument"},
      {{"--show=yes"}, "option '--show' doesn't allow an argument"},
      {{"--set", "tax_percent"}, "option '--set' needs NAME=VALUE, not 'tax_percent'"},
      {{"--set", "9=x"}, "--set: no setting is named '9'"},
      {{"--set", "=x"}, "--set: no setting is named ''"},
      {{"--set", "tax=x"}, "--set: no setting is named 'tax'"},
      {{"--set", "7=a", "--set", "tax-percent=b"}, "--set: tax_percent is given twice"},
      {{"--show", "--check"}, "--show and --check cannot be combined"},
      {{"--set", "1=a", "--show"}, "--set and --show cannot be combined"},
      {{"--json"}, "option '--json' goes with --show, --get, --check, --set or --set-from"},
      {{"--show", "--dry-run"}, "option '--dry-run' goes with --set or --set-from"},
      {{"--check", "--create"}, "option '--create' goes with --set or --set-from"},
      {{"--get", "city", "--backup"}, "option '--backup' goes with --set or --set-from"},
      {{"--s"}, "option '--s' is ambiguous; possibilities: '--show' '--set' '--set-from'"},
      {{"--se=1=x"}, "option '--se=1=x' is ambiguous; possibilities: '--set' '--set-from'"},
      {{"--sh=1"}, "option '--show' doesn't allow an argument"},
      {{"--help=1"}, "option '--help' doesn't allow an argument"},
      {{"--show", "-xh"}, "invalid option -- 'x'"},
      {{"--dir"}, "option '--directory' requires an argument"},
      {{"--get"}, "option '--get' requires an argument"},
      {{"--get", "tax"}, "--get: no setting is named 'tax'"},
      {{"--get", "1", "--get", "2"}, "--get is given twice"},
      {{"--get", "1", "--show"}, "--get and --show cannot be combined"},
      {{"--set-from", "a", "--set-from", "b"}, "--set-from is given twice"},
      {{"--set-from="}, "option '--set-from' needs a file name, or '-'"},
      {{"--set-from", "-", "--check"}, "--set-from and --check cannot be combined"},
      {{"DORNAKE.CFG"}, "unexpected argument 'DORNAKE.CFG'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--show"}, "unexpected argument '--show'"},
  };
  for (const auto& [arguments, error] : cases) {
    const CommandLine line = ParseCommandLine(arguments);
    // An empty text marks a row that must not be a usage error at all.
    if (error.empty()) {
      EXPECT_NE(line.action, Action::UsageError) << Joined(arguments);
      continue;
    }
    EXPECT_EQ(line.action, Action::UsageError) << Joined(arguments);
    EXPECT_EQ(line.error, error) << Joined(arguments);
  }
}

// --set-from and --set may be combined, and both lead to Action::Set. "--cr" is enough for
// --create, since --check parts from it at the second letter.
TEST(CommandLineTest, TheNewOptionsAreRead) {
  const CommandLine get = ParseCommandLine(std::vector<std::string>{"--get", "Tax-Percent"});
  EXPECT_EQ(get.action, Action::Get);
  EXPECT_EQ(get.get, 7);
  const CommandLine set = ParseCommandLine(std::vector<std::string>{
      "--set-from=new.json", "--cr", "--backup", "--set", "city=Venice", "--json"});
  EXPECT_EQ(set.action, Action::Set) << set.error;
  EXPECT_EQ(set.set_from, "new.json");
  EXPECT_TRUE(set.create);
  EXPECT_TRUE(set.backup);
  EXPECT_TRUE(set.json);
  // ASSERT rather than EXPECT: the test has to stop here when the list is empty, as the next line
  // reads its first element.
  ASSERT_EQ(set.changes.size(), 1u);
  EXPECT_EQ(set.changes[0].number, 3);
  // With --set-from alone the action is Set although changes is empty. Code that handles Set must
  // therefore look at set_from too, and not take an empty list for nothing to do.
  const CommandLine alone = ParseCommandLine(std::vector<std::string>{"--set-from", "-"});
  EXPECT_EQ(alone.action, Action::Set);
  EXPECT_TRUE(alone.changes.empty());
  EXPECT_FALSE(alone.create || alone.backup);
}

// --help is made from the option table; this holds the two to each other, and to what
// getopt takes, so an option cannot be added without its line in --help.
TEST(CommandLineTest, TheOptionTableIsWhatHelpListsAndWhatTheParserTakes) {
  const std::string help = HelpText();
  std::vector<std::string> listed;
  for (const CommandOption& option : CommandLineOptions()) {
    // The line break and two spaces pin the match to the start of a line, and the space searched
    // for after it keeps a synopsis from matching the beginning of a longer one. This counts on
    // the help text following on the same line, as it does when the synopsis ends before the help
    // column.
    const std::string synopsis = "\n  " + OptionSynopsis(option);
    EXPECT_NE(help.find(synopsis + " "), std::string::npos) << synopsis;
    listed.push_back("--" + std::string(option.name));
    // Every option is taken by its full name (with an argument where it needs one).
    std::vector<std::string> arguments = {"--" + std::string(option.name)};
    // The argument has to be one the option accepts: an assignment for --set, the first choice
    // where there are choices, and otherwise "1", which serves as a setting's number, a file or
    // folder name and a number of seconds.
    if (!option.argument.empty()) {
      arguments.push_back(option.id == OptionId::Set ? "1=x"
                          : option.choices.empty()   ? "1"
                                                     : std::string(option.choices.front()));
    }
    const CommandLine line = ParseCommandLine(arguments);
    // An option given without its action may be refused for that alone. A "goes with" error still
    // proves that the parser knew the name and took the argument.
    EXPECT_TRUE(line.error.empty() || line.error.find("goes with") != std::string::npos)
        << arguments[0] << ": " << line.error;
  }
  // Every long option --help names is one of the table's.
  for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    std::size_t end = at + 2;
    // The name runs over letters, digits and '-', so "--directory=DIR" yields "--directory". The
    // cast is needed because isalnum is undefined for negative char values.
    while (end < help.size() &&
           (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-'))
      ++end;
    const std::string name = help.substr(at, end - at);
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end())
        << name << " is in --help but not in the option table";
    // The loop searches on from at + 2, which is now end, just past the name that was read. As end
    // is at least the old at + 2, the search cannot move backwards.
    at = end - 2;
  }
}

// Every option the table ties to some actions is taken with those and refused, in the
// table's words, with each other action and with the form.
TEST(CommandLineTest, EachOptionGoesWithTheActionsTheTableNames) {
  // The words that choose each action, with nullopt for the form, which no option asks for.
  const std::pair<std::optional<OptionId>, std::vector<std::string>> actions[] = {
      {std::nullopt, {}},
      {OptionId::Show, {"--show"}},
      {OptionId::Get, {"--get", "1"}},
      {OptionId::Check, {"--check"}},
      {OptionId::Set, {"--set", "1=x"}},
      {OptionId::SetFrom, {"--set-from", "-"}},
  };
  for (const CommandOption& option : CommandLineOptions()) {
    // Options tied to nothing, such as --directory and the actions themselves, have no rule to
    // check here.
    if (option.goes_with.empty() && !option.with_form) continue;
    std::vector<std::string> given = {Dashed(option)};
    if (!option.argument.empty()) {
      given.emplace_back(option.choices.empty() ? "1" : std::string(option.choices.front()));
    }
    for (const auto& [action, words] : actions) {
      std::vector<std::string> arguments = words;
      arguments.insert(arguments.end(), given.begin(), given.end());
      // The form is not an OptionId, so it cannot stand in goes_with; with_form answers for it.
      const bool goes = action ? std::find(option.goes_with.begin(), option.goes_with.end(),
                                           *action) != option.goes_with.end()
                               : option.with_form;
      const CommandLine line = ParseCommandLine(arguments);
      SCOPED_TRACE(Joined(arguments));
      if (goes) {
        EXPECT_NE(line.action, Action::UsageError) << line.error;
      } else {
        EXPECT_EQ(line.action, Action::UsageError);
        // The expected text is built from the table, for instance "option '--create' goes with
        // --set or --set-from" when --create is given with --show.
        EXPECT_EQ(line.error, "option '" + Dashed(option) + "' goes with " + GoesWithText(option));
      }
    }
  }
}

// The table spells its default out as the text "5", while the lock's constant is in milliseconds.
// This test ties the two together, to the whole second, as the division drops the rest.
TEST(CommandLineTest, HelpGivesTheSavesOwnDefaultWait) {
  EXPECT_NE(HelpText().find(std::to_string(kDefaultLockWaitMilliseconds / 1000) + " by default"),
            std::string::npos);
}

// No --wait must stay distinct from --wait=0, which means not waiting at all. Given twice, the
// last one counts, unlike --get, which may be given only once.
TEST(CommandLineTest, WaitTakesWholeSecondsForTheFormOrSet) {
  const std::pair<std::vector<std::string>, std::optional<int>> accepted[] = {
      {{}, std::nullopt},
      {{"--wait=0"}, 0},
      {{"--wait", "12"}, 12},
      {{"--set", "7=.06", "--wait=86400"}, 86400},
      {{"--wait=3", "--wait=4", "--set", "7=.06"}, 4},
  };
  for (const auto& [arguments, seconds] : accepted) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_NE(line.action, Action::UsageError) << Joined(arguments) << ": " << line.error;
    EXPECT_EQ(line.wait_seconds, seconds) << Joined(arguments);
  }
  // Ends within the opening quote; each row adds the value as typed and the closing quote, so an
  // empty value reads "not ''". 86400 is accepted above and 86401 refused here, which fixes the
  // upper limit, and 99999999999 must be refused rather than wrapped into a 32-bit int.
  const std::string needs = "option '--wait' needs a number of seconds from 0 to 86400, not '";
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--wait=-1"}, needs + "-1'"},
      {{"--wait="}, needs + "'"},
      {{"--wait=1.5"}, needs + "1.5'"},
      {{"--wait=86401"}, needs + "86401'"},
      {{"--wait=99999999999"}, needs + "99999999999'"},
      {{"--wait"}, "option '--wait' requires an argument"},
      {{"--show", "--wait=1"}, "option '--wait' goes with --set, --set-from or the form"},
      {{"--check", "--wait=1"}, "option '--wait' goes with --set, --set-from or the form"},
  };
  for (const auto& [arguments, error] : refused) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::UsageError) << Joined(arguments);
    EXPECT_EQ(line.error, error) << Joined(arguments);
  }
}

// Each setting can be named in three ways, for example "7", "tax_percent" and "tax-percent". For a
// key without '_' the last two are the same, and it is simply tried twice.
TEST(CommandLineTest, SettingsAreNamedByNumberOrByTheirKey) {
  for (int n = 1; n <= kSettingCount; ++n) {
    const std::string key(SettingKey(n));
    std::string dashed = key;
    for (char& c : dashed) c = c == '_' ? '-' : c;
    for (const std::string& name : {std::to_string(n), key, dashed}) {
      const CommandLine line = ParseCommandLine(std::vector<std::string>{"--set", name + "=v"});
      ASSERT_EQ(line.changes.size(), 1u) << name << ": " << line.error;
      EXPECT_EQ(line.changes[0].number, n) << name;
    }
  }
  // A number has to be written plainly: 0 is below the first setting, and "07" has a leading zero.
  // Upper and lower case are alike in a key, but a stray character at its end is not forgiven.
  EXPECT_EQ(SettingByName("0"), std::nullopt);
  EXPECT_EQ(SettingByName("07"), std::nullopt);
  EXPECT_EQ(SettingByName("tax_percent_"), std::nullopt);
  EXPECT_EQ(SettingByName("TAX_PERCENT"), 7);
}

TEST(CommandLineTest, LabelNamesAreTheFormsWithoutNumberColonOrRunsOfSpaces) {
  // Settings count from 1 and this array from 0, hence the n - 1 below. The order is that of the
  // setting numbers.
  const std::string expected[kSettingCount] = {
      "Company Name",         "Street Address",        "City",
      "State Zip (FL 34208)", "Company Phone Number",  "First Invoice Number",
      "Tax Percent (.07)",    "Checks payable to who",
  };
  for (int n = 1; n <= kSettingCount; ++n) {
    EXPECT_EQ(LabelName(n), expected[n - 1]);
    EXPECT_EQ(NumberedName(n), std::to_string(n) + " " + expected[n - 1]);
  }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndSettingAndVersionTheProgramsVersion) {
  const std::string help = HelpText();
  // Written out rather than taken from the table, so that a change in how a synopsis is put
  // together shows up here.
  for (const char* option : {"-C, --directory=DIR", "--show", "--json", "--check",
                             "--set NAME=VALUE", "--dry-run", "-h, --help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  for (int n = 1; n <= kSettingCount; ++n) {
    EXPECT_NE(help.find(std::to_string(n) + "  " + std::string(SettingKey(n))), std::string::npos)
        << n;
  }
  const std::string version = VersionText();
  // DORNAKE_VERSION has to be a string literal, as it is joined to its neighbours when compiled.
  // The line break after it makes the version the end of the first line.
  EXPECT_TRUE(version.starts_with("dornake-setup " DORNAKE_VERSION "\n")) << version;
  EXPECT_NE(version.find("\nCopyright (C) 2026 dornake-setup maintainers\n"), std::string::npos);
  EXPECT_NE(version.find("\nLicense MIT: <https://opensource.org/license/mit>.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace dornake
