// The Ansible module against the program's tables: the options it passes are the
// program's, its lock_timeout has --wait's range and default (in its code and in its
// documentation), its settings are the program's, in order, and the failures its
// documentation names are the program's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/model/failure.h"
#include "setup/admin/option_table.h"
#include "setup/admin/setting_names.h"

namespace dornake {
namespace {

const std::string& Module() {
  static const std::string text = [] {
    std::ifstream in(DORNAKE_ANSIBLE_MODULE);
    EXPECT_TRUE(in) << "cannot read " << DORNAKE_ANSIBLE_MODULE;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return text;
}

// The documentation of one option of the module: from "  name:" to the next option.
std::string OptionDocumentation(const std::string& name) {
  const std::string& text = Module();
  const std::size_t start = text.find("\n  " + name + ":\n");
  if (start == std::string::npos) return "";
  // Its lines are indented deeper than the next option's name.
  std::size_t end = start + 1;
  while ((end = text.find("\n  ", end + 1)) != std::string::npos && text[end + 3] == ' ') {
  }
  std::string doc = text.substr(start, end - start);
  for (char& c : doc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return doc;
}

TEST(ModuleOptionsTest, TheOptionsTheModulePassesAreTheProgramsOwn) {
  const std::string& text = Module();
  std::vector<std::string> passed;
  for (std::size_t at = text.find("'--"); at != std::string::npos; at = text.find("'--", at + 1)) {
    std::size_t end = at + 3;
    while (end < text.size() &&
           (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
      ++end;
    passed.push_back(text.substr(at + 1, end - at - 1));
  }
  ASSERT_FALSE(passed.empty());
  for (const std::string& option : passed) {
    // "'--' + flag" passes create and backup by their own names.
    if (option == "--") continue;
    const auto& options = CommandLineOptions();
    EXPECT_TRUE(std::any_of(options.begin(), options.end(),
                            [&](const CommandOption& entry) { return Dashed(entry) == option; }))
        << "the module passes " << option << ", which is no option of the program";
  }
  for (const char* flag : {"create", "backup"}) {
    const auto& options = CommandLineOptions();
    EXPECT_TRUE(std::any_of(options.begin(), options.end(), [&](const CommandOption& entry) {
      return entry.name == flag;
    })) << flag;
  }
}

TEST(ModuleOptionsTest, LockTimeoutHasTheRangeAndDefaultOfWait) {
  const CommandOption& wait = OptionById(OptionId::Wait);
  const std::string range = "LOCK_TIMEOUT_RANGE = (" + std::to_string(wait.range.least) + ", " +
                            std::to_string(wait.range.most) + ")";
  EXPECT_NE(Module().find(range), std::string::npos) << "the module's code has no " << range;
  const std::string doc = OptionDocumentation("lock_timeout");
  ASSERT_NE(doc, "");
  for (const std::string& words : {RangeText(wait) + " seconds", DefaultText(wait)}) {
    EXPECT_NE(doc.find(words), std::string::npos)
        << "lock_timeout's documentation does not say \"" << words << "\":\n"
        << doc;
  }
}

TEST(ModuleOptionsTest, TheModulesSettingsAreTheProgramsInOrder) {
  std::string tuple = "SETTINGS = (";
  for (int n = 1; n <= kSettingCount; ++n) {
    tuple += (n > 1 ? ", '" : "'") + std::string(SettingKey(n)) + "'";
  }
  std::string text = Module();
  // The tuple is written over two lines.
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      joined += ' ';
    } else {
      joined += text[i];
    }
  }
  EXPECT_NE(joined.find(tuple + ")"), std::string::npos) << tuple;
  for (int n = 1; n <= kSettingCount; ++n) {
    EXPECT_NE(OptionDocumentation(std::string(SettingKey(n))), "") << SettingKey(n);
  }
}

// "fails with C(words)", however the lines are broken: the words are a failure's of the
// table, so that a change to the table alone fails here.
TEST(ModuleOptionsTest, TheFailuresItsDocumentationNamesAreTheProgramsWords) {
  std::string text;
  for (char c : Module()) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || text.empty() || text.back() != ' ') text += blank ? ' ' : c;
  }
  const std::string lead = "fails with C(";
  std::vector<std::string> named;
  for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
    const std::size_t from = at + lead.size();
    named.push_back(text.substr(from, text.find(')', from) - from));
  }
  ASSERT_FALSE(named.empty()) << "the module's documentation names no failure";
  for (const std::string& words : named) {
    EXPECT_TRUE(std::any_of(
        std::begin(kFailures), std::end(kFailures),
        [&](Failure failure) { return FailureWords(static_cast<int>(failure)) == words; }))
        << "the module says it fails with \"" << words << "\", which are no failure's words";
  }
}

}  // namespace
}  // namespace dornake
