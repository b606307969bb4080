// The manual page against the program: the failure words, the report line, the screen's
// texts, the print command and the exit statuses that the page names are the ones the
// program has. The page is read as man -l renders it, so that a text hidden by a
// formatting slip counts as missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/failure.h"
#include "console/model/program_end.h"
#include "packaging/rendered_page.h"
#include "setup/admin/option_table.h"
#include "setup/flow/setup_form.h"
#include "setup/interpreter/manual_print.h"

namespace dornake {
namespace {

// Rendered on the first call and then shared by the tests of this process, so man runs once.
const std::vector<std::string>& Page() {
  static const std::vector<std::string> lines = RenderedPage(DORNAKE_MANUAL_PAGE);
  return lines;
}

std::vector<std::string> Section(std::string_view name) {
  return SectionOf(Page(), name);
}

// Strips spaces only, not tabs or newlines. "  ab " gives first 2 and last 3, so two characters
// are kept. Text that is empty or all spaces takes the "" branch, which keeps substr from throwing
// on a start of npos.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string_view::npos ? "" : std::string(text.substr(first, last - first + 1));
}

TEST(ManualPageTest, ListsTheWordsOfEveryFailure) {
  const std::vector<std::string> diagnostics = Section("DIAGNOSTICS");
  for (Failure failure : kFailures) {
    const std::string words(FailureWords(static_cast<int>(failure)));
    EXPECT_TRUE(HasTag(diagnostics, words)) << "failure " << static_cast<int>(failure) << " \""
                                            << words << "\" is not an item of DIAGNOSTICS";
  }
}

TEST(ManualPageTest, ShowsTheReportLineAsTheProgramWritesIt) {
  const int failure = static_cast<int>(Failure::FileNotFound);
  // The two numbers have four different hexadecimal digits each, so a swapped, shortened or
  // lower-case half fails the assertion below.
  std::string line = ReportLine(failure, FailureSite{0x1234, 0xABCD});
  const std::string words(FailureWords(failure));
  ASSERT_TRUE(line.starts_with(words) && line.ends_with("1234:ABCD")) << line;
  // "1234:ABCD" is nine characters long, and the assertion above guarantees they are there to
  // replace. What stays between the two placeholders is the program's own wording, which the page
  // has to match exactly.
  line.replace(line.size() - 9, 9, "ssss:oooo");
  line.replace(0, words.size(), "words");
  EXPECT_TRUE(Holds(Section("DIAGNOSTICS"), line)) << "no \"" << line << "\"";
}

TEST(ManualPageTest, QuotesTheTextsOfTheScreen) {
  const std::vector<std::string> screen = Section("THE SCREEN");
  for (std::string_view text : {Banner, ConfirmPrompt.text, NumberPrompt.text, ManualPrompt.text}) {
    // The texts are compared without their outer spaces, while spaces inside them still have to
    // match.
    EXPECT_TRUE(Holds(screen, "\u201c" + Trimmed(text) + "\u201d"))
        << "THE SCREEN does not quote \"" << text << "\"";
  }
}

TEST(ManualPageTest, NamesThePrintCommandAndTheStandIn) {
  const std::vector<std::string> printing = Section("PRINTING THE MANUAL");
  EXPECT_TRUE(Holds(printing, "\u201c" + std::string(ManualCommand) + "\u201d"));
  EXPECT_TRUE(Holds(printing, std::string(StandInInterpreter)));
  std::string arguments = "/C " + std::string(ManualCommand);
  std::vector<std::string> words = InterpreterArguments("interpreter", arguments);
  // Guards the indexing below. The page lists the four words after words[0] as running text, in
  // the form "a, b, c and d".
  ASSERT_EQ(words.size(), 5u);
  const std::string listed = words[1] + ", " + words[2] + ", " + words[3] + " and " + words[4];
  EXPECT_TRUE(Holds(printing, listed)) << "no \"" << listed << "\"";
}

// An option's tag in OPTIONS: "-C dir, --directory=dir", "--set name=value".
std::string ManualTag(const CommandOption& option) {
  std::string argument(option.argument);
  // The cast matters because tolower is undefined for a negative char.
  for (char& c : argument) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string tag;
  // A short name of 0 means the option has only its long form. Otherwise the argument is shown
  // twice, after a space here and after "=" below; a long form standing alone takes a space
  // instead.
  if (option.short_name != 0) {
    tag = std::string("-") + option.short_name;
    if (!argument.empty()) tag += " " + argument;
    tag += ", ";
  }
  tag += "--" + std::string(option.name);
  if (!argument.empty()) tag += (option.short_name != 0 ? "=" : " ") + argument;
  return tag;
}

// Whether a line of OPTIONS begins an item.
bool IsTagLine(const std::string& line) {
  return line.starts_with("       -");
}

// The text of the item whose tag is `tag`, its lines joined by spaces; empty when none.
std::string ItemText(const std::vector<std::string>& lines, const std::string& tag) {
  std::string text;
  bool inside = false;
  for (const std::string& line : lines) {
    if (IsTagLine(line)) {
      if (inside) break;
      inside = line.substr(7, line.find("  ", 7) - 7) == tag;
    }
    if (inside) text += line + " ";
  }
  return text;
}

TEST(ManualPageTest, OptionsAreTheProgramsOptionTable) {
  const std::vector<std::string> options = Section("OPTIONS");
  std::vector<std::string> tags;
  for (const CommandOption& option : CommandLineOptions()) {
    tags.push_back(ManualTag(option));
    EXPECT_TRUE(HasTag(options, tags.back())) << "OPTIONS has no item \"" << tags.back() << "\"";
  }
  // And no item of an option the program does not have.
  for (const std::string& line : options) {
    if (!IsTagLine(line)) continue;
    const std::string tag = line.substr(7, line.find("  ", 7) - 7);
    EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end())
        << "OPTIONS has \"" << tag << "\", which is no option of the program";
  }
}

// Each item says what the table says of its option: the options it goes with, its range
// or its words, and its default; so a change to the table alone fails here.
TEST(ManualPageTest, EachOptionsItemGivesTheTablesRulesRangeAndDefault) {
  const std::vector<std::string> options = Section("OPTIONS");
  for (const CommandOption& option : CommandLineOptions()) {
    const std::string text = ItemText(options, ManualTag(option));
    SCOPED_TRACE(ManualTag(option) + ": " + text);
    std::vector<std::string> wanted;
    for (OptionId with : option.goes_with) wanted.push_back(Dashed(OptionById(with)) + " ");
    if (option.with_form) wanted.emplace_back("the form");
    if (!option.range.empty()) wanted.push_back(RangeText(option));
    for (std::string_view choice : option.choices) wanted.push_back(std::string(choice));
    if (!option.default_value.empty()) wanted.push_back(DefaultText(option));
    // Punctuation as blanks, so that an option's name is found alone ("--set " is not
    // "--set-from"), whatever follows it.
    std::string found = text;
    for (char& c : found) c = c == ',' || c == ':' || c == '(' || c == ')' ? ' ' : c;
    for (const std::string& words : wanted) {
      EXPECT_NE(found.find(words), std::string::npos)
          << "the item does not say \"" << words << "\"";
    }
  }
}

TEST(ManualPageTest, GivesEveryExitStatus) {
  const std::vector<std::string> statuses = Section("EXIT STATUS");
  // A new exit status has to be added to this list to be checked.
  for (int status : {kExitNormal, kExitFailure, kExitBreak}) {
    EXPECT_TRUE(HasTag(statuses, std::to_string(status)))
        << "exit status " << status << " is not an item of EXIT STATUS";
  }
}

}  // namespace
}  // namespace dornake
