/*
 * Runs man on a page through a shell pipe and searches the lines it prints for the packaging
 * tests. The lines of RenderedPage go to SectionOf, and a section's lines to Holds or HasTag. A
 * page that does not render or a section without lines is recorded as a gtest failure, and the
 * caller still gets a list, perhaps empty.
 */
#include "packaging/rendered_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace dornake {

std::vector<std::string> RenderedPage(const std::string& page) {
  if (page.find('\'') != std::string::npos) ADD_FAILURE() << "unquotable path " << page;
  // man prints typographic quotes and dashes only under a UTF-8 locale; C.UTF-8 is on every
  // Debian system, whatever locales are generated.
  const std::string command = "LC_ALL=C.UTF-8 MANWIDTH=2000 man -l '" + page + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  // pclose gives man's own exit status; its error messages are in the text too, through 2>&1.
  EXPECT_EQ(pclose(pipe), 0) << command << " gave:\n" << text;

  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> SectionOf(const std::vector<std::string>& page, std::string_view name) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : page) {
    // Text in the first column ends the section before it; blank lines do not, and are kept.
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

bool HasTag(const std::vector<std::string>& lines, const std::string& tag) {
  std::string escaped;
  for (char c : tag) {
    if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  // "-C dir" matches "       -C dir" and "       -C dir  text", but not "       -C dir,
  // --directory=dir".
  const std::regex item(" {7}" + escaped + "( {2,}\\S.*)?");
  for (const std::string& line : lines) {
    if (std::regex_match(line, item)) return true;
  }
  return false;
}

}  // namespace dornake
