// The manual page against the program: the failure words, the report line, the screen's
// texts, the print command and the exit statuses that the page names are the ones the
// program has. The page is read as man -l renders it, so that a text hidden by a
// formatting slip counts as missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "console/program_end.h"
#include "setup/manual_print.h"
#include "setup/setup_form.h"

namespace dornake {
namespace {

// One paragraph a line: wide enough that nothing is broken or hyphenated.
std::vector<std::string> RenderedPage() {
  const std::string page = DORNAKE_MANUAL_PAGE;
  if (page.find('\'') != std::string::npos) ADD_FAILURE() << "unquotable path " << page;
  const std::string command = "MANWIDTH=2000 man -l '" + page + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command << " gave:\n" << text;

  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::vector<std::string>& Page() {
  static const std::vector<std::string> lines = RenderedPage();
  return lines;
}

// The lines of section `name`, up to the next heading.
std::vector<std::string> Section(std::string_view name) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : Page()) {
    const bool heading = !line.empty() && line[0] != ' ';
    if (heading)
      inside = line == name;
    else if (inside)
      lines.push_back(line);
  }
  EXPECT_FALSE(lines.empty()) << "no section " << name;
  return lines;
}

bool Holds(const std::vector<std::string>& lines, std::string_view text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// A tagged paragraph: the tag at the section's indent, alone on its line or followed by
// its text after two spaces or more.
bool HasTag(const std::vector<std::string>& lines, const std::string& tag) {
  std::string escaped;
  for (char c : tag) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  const std::regex item(" {7}" + escaped + "( {2,}\\S.*)?");
  for (const std::string& line : lines) {
    if (std::regex_match(line, item)) return true;
  }
  return false;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string_view::npos ? "" : std::string(text.substr(first, last - first + 1));
}

TEST(ManualPageTest, ListsTheWordsOfEveryFailure) {
  const std::vector<std::string> diagnostics = Section("DIAGNOSTICS");
  for (Failure failure :
       {Failure::IllegalFunctionCall, Failure::OutOfMemory, Failure::OutOfStringSpace,
        Failure::DeviceFault, Failure::FileNotFound, Failure::DeviceIoError, Failure::DiskFull,
        Failure::InputPastEndOfFile, Failure::TooManyFiles, Failure::PermissionDenied,
        Failure::DiskNotReady, Failure::DiskMediaError, Failure::PathFileAccessError,
        Failure::PathNotFound}) {
    const std::string words(FailureWords(static_cast<int>(failure)));
    EXPECT_TRUE(HasTag(diagnostics, words)) << "failure " << static_cast<int>(failure) << " \""
                                            << words << "\" is not an item of DIAGNOSTICS";
  }
}

TEST(ManualPageTest, ShowsTheReportLineAsTheProgramWritesIt) {
  const int failure = static_cast<int>(Failure::FileNotFound);
  std::string line = ReportLine(failure, FailureSite{0x1234, 0xABCD});
  const std::string words(FailureWords(failure));
  ASSERT_TRUE(line.starts_with(words) && line.ends_with("1234:ABCD")) << line;
  line.replace(line.size() - 9, 9, "ssss:oooo");
  line.replace(0, words.size(), "words");
  EXPECT_TRUE(Holds(Section("DIAGNOSTICS"), line)) << "no \"" << line << "\"";
}

TEST(ManualPageTest, QuotesTheTextsOfTheScreen) {
  const std::vector<std::string> screen = Section("THE SCREEN");
  for (std::string_view text : {Banner, ConfirmPrompt.text, NumberPrompt.text, ManualPrompt.text}) {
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
  ASSERT_EQ(words.size(), 5u);
  const std::string listed = words[1] + ", " + words[2] + ", " + words[3] + " and " + words[4];
  EXPECT_TRUE(Holds(printing, listed)) << "no \"" << listed << "\"";
}

TEST(ManualPageTest, GivesEveryExitStatus) {
  const std::vector<std::string> statuses = Section("EXIT STATUS");
  for (int status : {kExitNormal, kExitFailure, kExitBreak}) {
    EXPECT_TRUE(HasTag(statuses, std::to_string(status)))
        << "exit status " << status << " is not an item of EXIT STATUS";
  }
}

}  // namespace
}  // namespace dornake
