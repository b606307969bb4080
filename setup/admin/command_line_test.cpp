#include "setup/admin/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "setup/admin/setting_names.h"

namespace dornake {
namespace {

using Action = CommandLine::Action;

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments)
    text += (text.empty() ? "" : " ") + ("[" + argument + "]");
  return text;
}

struct Parsed {
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> directories;
  bool json;
  bool dry_run;
  std::vector<std::pair<int, std::string>> changes;
};

TEST(CommandLineTest, ReadsWhatTheArgumentsAskFor) {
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
  };
  for (const Parsed& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    SCOPED_TRACE(Joined(c.arguments) + " " + line.error);
    if (c.action == Action::UsageError) {
      EXPECT_EQ(line.action, Action::UsageError);
      continue;
    }
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.directories, c.directories);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.dry_run, c.dry_run);
    std::vector<std::pair<int, std::string>> changes;
    for (const SettingChange& change : line.changes)
      changes.emplace_back(change.number, change.value);
    EXPECT_EQ(changes, c.changes);
  }
}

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

TEST(CommandLineTest, AMalformedCommandLineIsAUsageErrorThatNamesTheArgument) {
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
      {{"--json"}, "option '--json' goes with --show or --set"},
      {{"--check", "--json"}, "option '--json' goes with --show or --set"},
      {{"--show", "--dry-run"}, "option '--dry-run' goes with --set"},
      {{"DORNAKE.CFG"}, "unexpected argument 'DORNAKE.CFG'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--show"}, "unexpected argument '--show'"},
  };
  for (const auto& [arguments, error] : cases) {
    const CommandLine line = ParseCommandLine(arguments);
    if (error.empty()) {
      EXPECT_NE(line.action, Action::UsageError) << Joined(arguments);
      continue;
    }
    EXPECT_EQ(line.action, Action::UsageError) << Joined(arguments);
    EXPECT_EQ(line.error, error) << Joined(arguments);
  }
}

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
  const std::string needs = "option '--wait' needs a number of seconds from 0 to 86400, not '";
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--wait=-1"}, needs + "-1'"},
      {{"--wait="}, needs + "'"},
      {{"--wait=1.5"}, needs + "1.5'"},
      {{"--wait=86401"}, needs + "86401'"},
      {{"--wait=99999999999"}, needs + "99999999999'"},
      {{"--wait"}, "option '--wait' requires an argument"},
      {{"--show", "--wait=1"}, "option '--wait' goes with --set or the form"},
      {{"--check", "--wait=1"}, "option '--wait' goes with --set or the form"},
  };
  for (const auto& [arguments, error] : refused) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::UsageError) << Joined(arguments);
    EXPECT_EQ(line.error, error) << Joined(arguments);
  }
}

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
  EXPECT_EQ(SettingByName("0"), std::nullopt);
  EXPECT_EQ(SettingByName("07"), std::nullopt);
  EXPECT_EQ(SettingByName("tax_percent_"), std::nullopt);
  EXPECT_EQ(SettingByName("TAX_PERCENT"), 7);
}

TEST(CommandLineTest, LabelNamesAreTheFormsWithoutNumberColonOrRunsOfSpaces) {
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
  for (const char* option : {"-C, --directory=DIR", "--show", "--json", "--check",
                             "--set NAME=VALUE", "--dry-run", "-h, --help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  for (int n = 1; n <= kSettingCount; ++n) {
    EXPECT_NE(help.find(std::to_string(n) + "  " + std::string(SettingKey(n))), std::string::npos)
        << n;
  }
  EXPECT_EQ(VersionText(), "dornake-setup " DORNAKE_VERSION "\n");
}

}  // namespace
}  // namespace dornake
