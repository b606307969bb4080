/*
 * Checks the header's escape sequences against the doc, against the program's other sources and
 * against the header's own length functions. The first test reads the header and the doc as text
 * at run time, adds what the header's functions return for sample arguments, and brings both sides
 * to one spelling, so that they compare as plain strings. The second searches the source folders
 * for escapes written elsewhere. The third compares computed lengths with the sizes of the
 * sequences built.
 */
#include "console/model/terminal_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "console/render/palette.h"

namespace dornake {
namespace {

// The root of the source tree, set by the build; the tree must still be there when the tests run.
const std::filesystem::path kSource = DORNAKE_SOURCE_DIR;

// A file that won't open fails the test but still gives an empty string, since gtest's ASSERT
// macros can't be used in a function that returns a value.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A sequence as doc/terminal-sequences.md spells it: "ESC [ ? 25 l", "ESC [ 3 SP q".
std::string Spelled(std::string_view bytes) {
  std::string spelled;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A space goes before each byte except between two digits, so a number stays one word: the
    // bytes of ESC [25;80H give "ESC [ 25 ; 80 H". A non-empty `spelled` means i is at least 1, so
    // bytes[i - 1] exists.
    if (!spelled.empty() && !(std::isdigit(bytes[i]) && std::isdigit(bytes[i - 1]))) {
      spelled += ' ';
    }
    if (bytes[i] == '\x1b') {
      spelled += "ESC";
    } else if (bytes[i] == ' ') {
      spelled += "SP";
    } else {
      spelled += bytes[i];
    }
  }
  return spelled;
}

// The sequences of a spelling one after the other: each ESC begins one, but for the
// ESC of a string terminator (ESC \).
std::vector<std::string> Split(const std::string& spelled) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The search starts at 1 to pass over the ESC that begins the first sequence.
  for (std::size_t at = spelled.find("ESC", 1); at != std::string::npos;
       at = spelled.find("ESC", at + 1)) {
    if (spelled.compare(at, 5, "ESC \\") == 0) continue;
    // The length leaves out the space before the next ESC: in "ESC [ H ESC [ J" the second ESC is
    // at 8, so 7 characters are taken, "ESC [ H".
    parts.push_back(spelled.substr(start, at - 1 - start));
    start = at;
  }
  parts.push_back(spelled.substr(start));
  return parts;
}

// The string literals of the header that begin with ESC and are sequences, not the
// terminfo forms of them (with % parameters).
std::vector<std::string> HeaderLiterals() {
  const std::string header = ReadText(kSource / "console/model/terminal_sequences.h");
  // A backslash is matched together with the character after it, so an escaped quote doesn't end
  // the literal.
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), literal);
       it != std::sregex_iterator(); ++it) {
    const std::string escaped = (*it)[1];
    std::string bytes;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] != '\\') {
        bytes += escaped[i];
      } else if (escaped[++i] == 'x') {
        // Here i is on the x, with two hex digits after it. For \x1b at the start i is 1, the
        // digits are at 2 and 3, and the loop goes on at 4.
        bytes += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += escaped[i] == '\\' ? '\\' : '\n';  // \r, \n and \a are not sequences
      }
    }
    if (bytes.starts_with('\x1b') && bytes.find('%') == std::string::npos) found.push_back(bytes);
  }
  return found;
}

// What the header's functions send, spelled with the doc's names of their parameters.
std::vector<std::string> HeaderForms() {
  const auto named = [](std::string spelled,
                        const std::vector<std::pair<std::string, std::string>>& names) {
    for (const auto& [value, name] : names) {
      // The spaces on both sides make the value match only as a whole word, so 7 is not found
      // inside 17. A value that is absent leaves the spelling as it is.
      const std::size_t at = spelled.find(" " + value + " ");
      if (at != std::string::npos) spelled.replace(at + 1, value.size(), name);
    }
    return spelled;
  };
  std::vector<std::string> forms;
  for (const std::string& bytes :
       {sequences::CursorUp(7), sequences::CursorDown(7), sequences::CursorForward(7),
        sequences::CursorBackward(7), sequences::EraseCharacters(7), sequences::InsertCharacters(7),
        sequences::DeleteCharacters(7)}) {
    forms.push_back(named(Spelled(bytes), {{"7", "n"}}));
  }
  // Each mix of 1 and a larger number, so that a shorter form used for row 1 or column 1 is
  // collected too.
  for (const auto& [row, column] :
       std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {1, 4}, {3, 4}}) {
    std::string bytes;
    sequences::AppendCursorPosition(row, column, bytes);
    forms.push_back(named(Spelled(bytes), {{"3", "r"}, {"4", "c"}}));
  }
  forms.push_back(named(Spelled(sequences::CursorStyle(5)), {{"5", "Ps"}}));
  forms.push_back(named(Spelled(sequences::WindowSize(3, 4)), {{"3", "r"}, {"4", "c"}}));
  // SGR: its parameters are listed beside it.
  std::string colours;
  AppendColourChange(std::nullopt, ColourPair{1, 3}, ColourDepth::Sixteen, colours);
  // The form added below is fixed text, so the real bytes are checked here to begin and end as it
  // says.
  EXPECT_TRUE(colours.starts_with(sequences::kSgrResetStart) && colours.ends_with('m'));
  forms.push_back("ESC [ ... m");
  return forms;
}

// The sequences in backticks in the doc's lists of what is sent (not of what is read).
std::vector<std::string> DocumentedSent() {
  const std::string doc = ReadText(kSource / "doc/terminal-sequences.md");
  const std::string sent = doc.substr(0, doc.find("## What the back end reads back"));
  // Without the heading, find gives npos and substr the whole doc, so equal sizes mean it was not
  // found.
  EXPECT_NE(sent.size(), doc.size()) << "the doc's list of answers has another heading";
  const std::regex span("`(ESC[^`]*)`");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(sent.begin(), sent.end(), span); it != std::sregex_iterator();
       ++it) {
    // One span in backticks may hold several sequences; each is listed by itself.
    for (const std::string& part : Split((*it)[1])) found.push_back(part);
  }
  return found;
}

TEST(TerminalSequencesTest, TheDocListsEverySequenceTheHeaderSendsAndNoOther) {
  std::set<std::string> header;
  for (const std::string& literal : HeaderLiterals()) {
    for (const std::string& part : Split(Spelled(literal))) header.insert(part);
  }
  for (const std::string& form : HeaderForms()) header.insert(form);
  const std::vector<std::string> documented = DocumentedSent();
  const std::string doc = ReadText(kSource / "doc/terminal-sequences.md");
  // Stops here if the doc gave too little: the second loop below would pass on an empty list.
  ASSERT_GT(documented.size(), 20u);
  for (const std::string& sequence : header) {
    // A part of a sequence (CSI alone, SGR's reset before its colours) is within one.
    const bool listed = std::any_of(documented.begin(), documented.end(), [&](const auto& d) {
      // The added space lets a part match only at a word's end: "ESC [ 2" is within "ESC [ 2 J"
      // but not within "ESC [ 25 h".
      return d == sequence || d.starts_with(sequence + " ");
    });
    EXPECT_TRUE(listed) << "not in doc/terminal-sequences.md: " << sequence;
  }
  for (const std::string& sequence : documented) {
    // In this direction the match must be exact; a documented sequence that is only part of a
    // longer one fails.
    EXPECT_TRUE(header.contains(sequence)) << "not in terminal_sequences.h: " << sequence;
  }
}

TEST(TerminalSequencesTest, NoOtherSourceOfTheProgramWritesAnEscape) {
  // Matches the escape as source text spells it, a backslash and its characters, not the byte 0x1b
  // itself.
  const std::regex escape(R"(\\x1[bB]|\\033|\\e)");
  int files = 0;
  for (const char* folder : {"console", "setup", "command", "process"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSource / folder)) {
      const std::filesystem::path& path = entry.path();
      const std::string name = path.filename().string();
      const bool source = path.extension() == ".cpp" || path.extension() == ".h";
      if (!source || name.ends_with("_test.cpp") || path.parent_path().filename() == "testing" ||
          name == "terminal_sequences.h") {
        continue;
      }
      ++files;
      EXPECT_FALSE(std::regex_search(ReadText(path), escape))
          << path << " writes a sequence of its own: name it in terminal_sequences.h";
    }
  }
  // Shows that the folders were really searched; with no files the loop would pass without
  // checking anything.
  EXPECT_GT(files, 20);
}

TEST(TerminalSequencesTest, TheLengthsOfCountedSequencesAndPositionsAreTheirSizes) {
  // The counts lie on both sides of each step to another digit, as 9 and 10 or 99 and 100, where a
  // length would go wrong by one.
  for (const int count : {1, 2, 9, 10, 11, 99, 100, 999, 1000, 32767}) {
    EXPECT_EQ(sequences::CountedLength(count), sequences::CursorForward(count).size())
        << "count " << count;
  }
  for (const int row : {1, 2, 9, 10, 25, 100}) {
    for (const int column : {1, 2, 9, 10, 80, 100, 132}) {
      // A new string for each pair, because the function appends: row 25, column 80 should add 8
      // bytes, ESC [ 25 ; 80 H.
      std::string position;
      sequences::AppendCursorPosition(row, column, position);
      EXPECT_EQ(sequences::CursorPositionLength(row, column), position.size())
          << "row " << row << " column " << column;
    }
  }
}

}  // namespace
}  // namespace dornake
