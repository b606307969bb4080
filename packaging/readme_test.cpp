// The README against the program's tables: each option with a range says the range and
// default of its row of the option table, and every failure it quotes begins with the
// words of a failure of the table, so a change to a table alone fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/model/failure.h"
#include "setup/admin/option_table.h"

namespace dornake {
namespace {

// The README with every run of blanks and line ends as one blank.
const std::string& Readme() {
  static const std::string text = [] {
    std::ifstream in(DORNAKE_README);
    EXPECT_TRUE(in) << "cannot read " << DORNAKE_README;
    const std::string raw(std::istreambuf_iterator<char>(in), {});
    std::string joined;
    for (char c : raw) {
      const bool blank = c == ' ' || c == '\n';
      if (!blank || joined.empty() || joined.back() != ' ') joined += blank ? ' ' : c;
    }
    return joined;
  }();
  return text;
}

// The README's item of an option: from "- `--name" to the next item.
std::string Item(const CommandOption& option) {
  const std::string& text = Readme();
  const std::size_t start = text.find(" - `" + Dashed(option));
  if (start == std::string::npos) return "";
  return text.substr(start, text.find(" - ", start + 1) - start);
}

// Whether `quoted` is a failure's words, alone or with its reason after them.
bool FailureQuoted(const std::string& quoted) {
  for (Failure failure : kFailures) {
    const std::string words(FailureWords(static_cast<int>(failure)));
    if (quoted == words || quoted.starts_with(words + " (")) return true;
  }
  return false;
}

TEST(ReadmeTest, EachOptionWithARangeGivesTheTablesRangeAndDefault) {
  int ranged = 0;
  for (const CommandOption& option : CommandLineOptions()) {
    if (option.range.empty()) continue;
    ++ranged;
    const std::string item = Item(option);
    ASSERT_NE(item, "") << "the README has no item of " << Dashed(option);
    for (const std::string& words : {RangeText(option), DefaultText(option)}) {
      EXPECT_NE(item.find(words), std::string::npos)
          << "the README's " << Dashed(option) << " does not say \"" << words << "\":\n"
          << item;
    }
  }
  EXPECT_GT(ranged, 0) << "no option of the table has a range";
}

TEST(ReadmeTest, EveryFailureItQuotesIsTheProgramsWords) {
  const std::string& text = Readme();
  std::vector<std::string> quoted;
  for (const std::string lead : {"fails with \"", "fails as \"", "ends with \""}) {
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
      const std::size_t from = at + lead.size();
      quoted.push_back(text.substr(from, text.find('"', from) - from));
    }
  }
  ASSERT_FALSE(quoted.empty()) << "the README quotes no failure";
  for (const std::string& failure : quoted) {
    EXPECT_TRUE(FailureQuoted(failure))
        << "the README quotes \"" << failure << "\", which are no failure's words";
  }
}

}  // namespace
}  // namespace dornake
