// The bash completion against the option table: it offers every option and no other, and
// completes each option's argument as the table says (a folder, a file, a setting's
// name, one of its words). Run through a real bash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "setup/admin/option_table.h"
#include "setup/admin/setting_names.h"
#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake {
namespace {

using Completion = CommandOption::Completion;

// What the completion offers for the command line `words` (after the program's name),
// the last of them being completed; run in `folder`. Sorted.
std::vector<std::string> Completed(const std::vector<std::string>& words,
                                   const std::filesystem::path& folder = ".") {
  const std::string script =
      "source \"$0\" || exit 9\n"
      "COMP_WORDS=(dornake-setup \"$@\")\n"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "_dornake_setup\n"
      "for word in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$word\"; done\n";
  std::vector<std::string> arguments = {"bash", "-c", script, DORNAKE_COMPLETION};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const testing::ProgramRun run =
      testing::RunProgram("/bin/bash", arguments, {"PATH=/usr/bin:/bin"}, folder);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> offered;
  for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    offered.push_back(run.out.substr(at, end - at));
  std::sort(offered.begin(), offered.end());
  return offered;
}

std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

TEST(CompletionTest, OffersEveryOptionOfTheTableAndNoOther) {
  std::vector<std::string> long_names;
  std::vector<std::string> all;
  for (const CommandOption& option : CommandLineOptions()) {
    long_names.push_back(Dashed(option));
    all.push_back(Dashed(option));
    if (option.short_name != 0) all.push_back(std::string("-") + option.short_name);
  }
  EXPECT_EQ(Completed({"--"}), Sorted(long_names));
  EXPECT_EQ(Completed({"-"}), Sorted(all));
  EXPECT_EQ(Completed({"--show", "--js"}), std::vector<std::string>{"--json"});
  EXPECT_EQ(Completed({"--show", "x"}), std::vector<std::string>{});
}

TEST(CompletionTest, CompletesEachArgumentAsTheTableSays) {
  testing::TempDirectory folder;
  std::filesystem::create_directory(folder.path() / "shop folder");
  folder.Write("shop file.json", "{}");
  std::vector<std::string> keys;
  for (int n = 1; n <= kSettingCount; ++n) keys.emplace_back(SettingKey(n));
  std::vector<std::string> assignments;
  for (const std::string& key : keys) assignments.push_back(key + "=");

  for (const CommandOption& option : CommandLineOptions()) {
    if (option.argument.empty()) continue;
    std::vector<std::string> expected;
    switch (option.completion) {
      case Completion::None:
        break;
      case Completion::Folder:
        expected = {"shop folder"};
        break;
      case Completion::File:
        expected = {"shop file.json", "shop folder"};
        break;
      case Completion::SettingName:
        expected = keys;
        break;
      case Completion::Assignment:
        expected = assignments;
        break;
      case Completion::Choice:
        expected.assign(option.choices.begin(), option.choices.end());
        break;
    }
    expected = Sorted(expected);
    SCOPED_TRACE(Dashed(option));
    // After the option as a word of its own, and after '=', which bash splits off.
    EXPECT_EQ(Completed({Dashed(option), ""}, folder.path()), expected);
    EXPECT_EQ(Completed({Dashed(option), "="}, folder.path()), expected);
    EXPECT_EQ(Completed({Dashed(option), "=", ""}, folder.path()), expected);
    if (option.short_name != 0) {
      EXPECT_EQ(Completed({std::string("-") + option.short_name, ""}, folder.path()), expected);
    }
  }
  EXPECT_EQ(Completed({"--get", "tax"}), std::vector<std::string>{"tax_percent"});
  // Abbreviations, as getopt takes them; one that begins two options completes nothing.
  EXPECT_EQ(Completed({"--dir", ""}, folder.path()), std::vector<std::string>{"shop folder"});
  EXPECT_EQ(Completed({"--form", "=", "j"}), std::vector<std::string>{"json"});
  EXPECT_EQ(Completed({"--se", "c"}), std::vector<std::string>{});
  EXPECT_EQ(Completed({"--set", "c"}),
            (std::vector<std::string>{"city=", "company_name=", "company_phone="}));
}

}  // namespace
}  // namespace dornake
