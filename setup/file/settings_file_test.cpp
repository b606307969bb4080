/*
 * Checks loading and saving of the eight settings by comparing whole results: eight values, or the
 * words of the failure that ended the run. Byte-level rules are tried in memory and through a real
 * file with the same expected outcome, so the two ways of reading can't drift apart. Tests that
 * touch the disk first make a scratch directory, because the settings file is named relative to
 * the working directory. The save tests compare the exact bytes, then read them back, which ties
 * the quoting of a save to the parsing of a load.
 */
#include "setup/file/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "console/testing/failure_words.h"
#include "setup/testing/faulty_file_system.h"
#include "setup/testing/memory_byte_source.h"
#include "setup/testing/scratch_directory.h"
#include "setup/testing/shown_bytes.h"
#include "setup/testing/special_files.h"

namespace dornake {
namespace {

using namespace std::string_literals;
using testing::FailureOf;
using testing::ReadFileBytes;
using testing::ScratchDirectory;
using testing::Shown;
using testing::WordsOf;
using testing::WriteBytes;

const std::string kFile(SettingsFileName);

// Each text followed by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const Settings kLetters{{"A", "B", "C", "D", "E", "F", "G", "H"}};

// A file of the lines B to H after a first line of its own.
std::string FirstLine(const std::string& line) {
  // Seven lines follow the first, so a first line that gives one item makes H the eighth, and one
  // that splits in two pushes H out of reach.
  return Lines({line, "B", "C", "D", "E", "F", "G", "H"});
}
// The settings of such a file when the first line gives one setting or two.
Settings FirstIs(const std::string& value) {
  return Settings{{value, "B", "C", "D", "E", "F", "G", "H"}};
}
// The extra item shifts the rest by one: "Smith,Jones" gives Smith, Jones, then B to G, and H is
// not read.
Settings FirstTwoAre(const std::string& first, const std::string& second) {
  return Settings{{first, second, "B", "C", "D", "E", "F", "G"}};
}

std::string ShownRecord(const Settings& settings) {
  return ::testing::PrintToString(settings);
}

// Eight settings, or the words of the failure that ended the load.
using Outcome = std::variant<Settings, std::string>;

std::string ShownOutcome(const Outcome& outcome) {
  if (const auto* words = std::get_if<std::string>(&outcome)) return "failure " + *words;
  return ShownRecord(std::get<Settings>(outcome));
}

// The settings start as "old" so that one the read fails to assign shows up in the comparison,
// even where an empty value is expected. After a failure only the words are returned, so what the
// settings then hold is not compared.
Outcome ReadFromMemory(std::string_view bytes, std::size_t chunk) {
  MemoryByteSource source(bytes, chunk);
  Settings settings{{"old", "old", "old", "old", "old", "old", "old", "old"}};
  const std::optional<std::string> failure = FailureOf([&] { ReadSettings(source, settings); });
  if (failure) return *failure;
  return settings;
}

Outcome LoadFromFile(std::string_view bytes, std::size_t read_limit) {
  ScratchDirectory scratch;
  WriteBytes(kFile, bytes);
  testing::FaultyFileSystem files(RealFileSystem());
  files.LimitReads(read_limit);
  Settings settings;
  const std::optional<std::string> failure = FailureOf([&] { LoadSettings(settings, files); });
  // Checked before the failure is looked at, so a load that fails must close the file too.
  EXPECT_TRUE(files.open_descriptors().empty()) << "file left open for " << Shown(bytes);
  if (failure) return *failure;
  return settings;
}

TEST(LoadSettingsTest, ReadsTheFirstEightItemsAsTheSettings) {
  const std::string kPast = WordsOf(Failure::InputPastEndOfFile);
  // The longest item a load accepts: 32767 characters load, and the case with one more ends in
  // IllegalFunctionCall.
  const std::string longest(32767, 'x');
  struct Case {
    std::string bytes;
    Outcome expected;
  };
  // Pairs of cases mark the edges of the rules. After seven items, "H" without a line end is an
  // eighth, but spaces alone are not. An unclosed quote takes the rest of the file: as the eighth
  // item it loads, line ends included, while as the third it leaves five items missing. Byte 26
  // ends the input, so it matters before the eighth item and not after it. Leading spaces and tabs
  // go, trailing spaces go, but a trailing tab stays. After a closing quote, "x" is skipped up to
  // the comma, while a space lets "tail" start the next item.
  const Case cases[] = {
      {Lines({"A", "B", "C", "D", "E", "F", "G", "H"}), kLetters},
      {Lines({"", "", "", "", "", "", "", ""}), Settings{}},
      {Lines({"A", "", "C", "D", "E", "F", "G", "H"}),
       Settings{{"A", "", "C", "D", "E", "F", "G", "H"}}},
      {Lines({"A", "B", "C", "D", "E", "F", "G"}), kPast},
      {"", kPast},
      {Lines({"A", "B", "C", "D", "E", "F", "G"}) + "    ", kPast},
      {Lines({"A", "B", "C", "D", "E", "F", "G"}) + "H", kLetters},  // no line end at the end
      {"A\rB\rC\rD\rE\rF\rG\rH\r", kLetters},
      {"A\nB\nC\nD\nE\nF\nG\nH\n", kPast},  // line feeds alone: one single item
      {Lines({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}), kLetters},
      {Lines({"A", "B", "C", "D", "E", "F", "G", "H"}) + "\032junk,\r\n", kLetters},
      {Lines({"A", "B", "C", "D", "E\032E", "F", "G", "H"}), kPast},
      {FirstLine("Smith,Jones"), FirstTwoAre("Smith", "Jones")},
      {FirstLine("Smith , Jones"), FirstTwoAre("Smith", "Jones")},
      {Lines({"A", "B", "C", "D", "E", "F", "G", "H, I"}), kLetters},
      {FirstLine("\"Smith, Jones & Co\""), FirstIs("Smith, Jones & Co")},
      {Lines({"  Acme Tools  ", "\t\tB", "C\t", "D  \t", "E", "F", "G", "H"}),
       Settings{{"Acme Tools", "B", "C\t", "D  \t", "E", "F", "G", "H"}}},
      {FirstLine("\"one\r\ntwo\""), FirstIs("one\r\ntwo")},
      {FirstLine("\"q\"  , rest"), FirstTwoAre("q", "rest")},
      {FirstLine("\"q\"  tail"), FirstTwoAre("q", "tail")},
      {FirstLine("\"q\"  "), FirstIs("q")},
      {Lines({"A", "B", "C", "D", "E", "F", "G"}) + "\"open\r\nmore\r\n",
       Settings{{"A", "B", "C", "D", "E", "F", "G", "open\r\nmore\r\n"}}},
      {Lines({"A", "B", "\"open", "D", "E", "F", "G", "H"}), kPast},
      {FirstLine("\t\"q\"x, y"), FirstTwoAre("q", "y")},
      {FirstLine("A\rX"), FirstTwoAre("A", "X")},
      {Lines({"A\nX", "B\0"s, "\0C"s, "D", "E", "F", "G", "H"}),
       Settings{{"AX", "B", "C", "D", "E", "F", "G", "H"}}},
      {FirstLine("5\" floppy"), FirstIs("5\" floppy")},
      {FirstLine(longest), FirstIs(longest)},
      {Lines({longest + "x", "B", "C", "D", "E", "F", "G", "H"}),
       WordsOf(Failure::IllegalFunctionCall)},
  };
  for (const Case& c : cases) {
    // Chunks of 1 and 3 bytes put a boundary inside CR LF pairs and quoted items, where a reader
    // that loses its state between reads would go wrong. 100000 is more than the longest case
    // holds, about 32800 bytes.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{100000}}) {
      const Outcome outcome = ReadFromMemory(c.bytes, chunk);
      EXPECT_EQ(outcome, c.expected) << "bytes " << Shown(c.bytes) << " read " << chunk
                                     << " at a time gave " << ShownOutcome(outcome);
    }
    for (const std::size_t limit : {std::size_t{1}, std::size_t{0}}) {
      const Outcome outcome = LoadFromFile(c.bytes, limit);
      EXPECT_EQ(outcome, c.expected)
          << "file " << Shown(c.bytes) << " gave " << ShownOutcome(outcome);
    }
  }
}

TEST(LoadSettingsTest, ReadsNothingAfterTheEighthItem) {
  // Whatever follows the bytes taken cannot change the settings, and the bytes taken
  // end with the eighth item.
  std::mt19937 random(20240917);
  // Repeated characters are drawn more often; byte 26 appears once in 18, so that many inputs get
  // past it. The s suffix keeps the byte 0 in the string: without it the alphabet would stop there
  // and lose byte 26 as well.
  const std::string alphabet = "aaabbb  ,,\"\r\r\n\n\t\0\032"s;
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 60);
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (std::size_t n = length(random); n > 0; --n) bytes += alphabet[pick(random)];
    MemoryByteSource source(bytes);
    Settings settings;
    std::size_t taken = 0;
    const std::optional<std::string> failure =
        FailureOf([&] { taken = ReadSettings(source, settings); });
    if (failure) {
      // With at most 60 bytes no item can be too long, so running out of input is the one failure
      // to expect.
      EXPECT_EQ(*failure, WordsOf(Failure::InputPastEndOfFile)) << "bytes " << Shown(bytes);
      continue;
    }
    ++loaded;
    ASSERT_LE(taken, bytes.size()) << "bytes " << Shown(bytes);
    // Bytes added here could lengthen the eighth item, as "H" would become "HZ", so the comparison
    // below would not hold.
    if (taken == bytes.size()) continue;  // the last item ended at the physical end
    // The new tail starts with a letter, so a count that stopped short of the eighth item's end
    // would glue a Z to it or show up as another value. The comma, CR LF and byte 26 try the other
    // ways a following byte could matter.
    const std::string changed = bytes.substr(0, taken) + "Z,Z\r\nZ\032";
    EXPECT_EQ(ReadFromMemory(changed, 1), Outcome(settings))
        << "bytes " << Shown(bytes) << " taken " << taken;
  }
  // Rounds that fail to load are skipped above, so without this count the test could pass having
  // compared nothing.
  EXPECT_GT(loaded, 100);
}

TEST(LoadSettingsTest, ReportsAMissingOrUnreadableFileInItsWords) {
  ScratchDirectory scratch;
  Settings settings;
  EXPECT_EQ(FailureOf([&] { LoadSettings(settings, RealFileSystem()); }),
            WordsOf(Failure::FileNotFound));

  // A link whose target's folder does not exist gives the same words as no file at all. It has to
  // be unlinked before the folder below can take its name.
  ASSERT_EQ(::symlink("nowhere/DORNAKE.CFG", kFile.c_str()), 0);
  EXPECT_EQ(FailureOf([&] { LoadSettings(settings, RealFileSystem()); }),
            WordsOf(Failure::FileNotFound));
  ASSERT_EQ(::unlink(kFile.c_str()), 0);

  ASSERT_EQ(::mkdir(kFile.c_str(), 0755), 0);
  EXPECT_EQ(FailureOf([&] { LoadSettings(settings, RealFileSystem()); }),
            WordsOf(Failure::PathFileAccessError));
}

TEST(LoadSettingsTest, AFileThatIsNotRegularIsNotOpenedAndFailsAtOnce) {
  // A FIFO would wait in open for a writer, or in read for its bytes; /dev/zero would
  // give bytes 0, which are dropped, for ever; opening a device runs its driver.
  for (const testing::SpecialFile& special : testing::SpecialFiles()) {
    // Behind a link the name itself is a symbolic link, so a check of the name alone, without
    // following it, would miss the special file.
    for (const bool through_link : {false, true}) {
      SCOPED_TRACE(std::string(special.name) + (through_link ? " behind a link" : ""));
      ScratchDirectory scratch;
      const std::string path = through_link ? "node" : kFile;
      const testing::MadeSpecialFile node(special.kind, path);
      if (!node.made()) continue;  // a device node needs the right to make one
      if (through_link) {
        ASSERT_EQ(::symlink("node", kFile.c_str()), 0);
      }
      testing::FaultyFileSystem files(RealFileSystem());
      // Filled beforehand so that the check below can show that a refused load leaves the caller's
      // settings as they were.
      Settings settings = kLetters;
      EXPECT_EQ(FailureOf([&] { LoadSettings(settings, files); }),
                WordsOf(Failure::PathFileAccessError));
      EXPECT_EQ(std::count(files.calls().begin(), files.calls().end(), "open-read"), 0) << "opened";
      EXPECT_EQ(std::count(files.calls().begin(), files.calls().end(), "read"), 0) << "read";
      EXPECT_TRUE(files.open_descriptors().empty()) << "left open";
      EXPECT_EQ(settings, kLetters);
      EXPECT_TRUE(node.Unchanged());
      EXPECT_EQ(node.Unread(), "");
    }
  }
}

TEST(SettingsFileTest, AWorkingDirectoryThatIsGoneIsPathNotFound) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkdir("gone", 0755), 0);
  ASSERT_EQ(::chdir("gone"), 0);
  // The absolute path is needed because the working directory is now the folder being removed. A
  // relative name in a removed folder gives ENOENT, as a missing file does, yet the words expected
  // here differ from those for a missing file.
  ASSERT_EQ(::rmdir((scratch.path() + "/gone").c_str()), 0);
  Settings settings;
  EXPECT_EQ(FailureOf([&] { LoadSettings(settings, RealFileSystem()); }),
            WordsOf(Failure::PathNotFound));
  EXPECT_EQ(FailureOf([&] { SaveSettings(kLetters, RealFileSystem()); }),
            WordsOf(Failure::PathNotFound));
}

TEST(SaveSettingsTest, WritesEachSettingAndALineEndAndNothingElse) {
  struct Case {
    Settings settings;
    std::string bytes;
    std::size_t quoted;  // settings written between double quotes
  };
  // In the first quoted row each value has its own reason for quotes: a comma, a leading space or
  // tab, a trailing space, or a line end of either kind or both. The empty eighth needs none.
  const Case cases[] = {
      {kLetters, "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n", 0},
      {Settings{}, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n", 0},
      {Settings{{"Smith, Jones & Co", " lead", "\tlead", "trail ", "a\r\nb", "a\nb", "a\rb", ""}},
       Lines({"\"Smith, Jones & Co\"", "\" lead\"", "\"\tlead\"", "\"trail \"", "\"a\r\nb\"",
              "\"a\nb\"", "\"a\rb\"", ""}),
       7},
      // Written as they stand: nothing to mend, or a double quote of their own.
      {Settings{{"trail\t", "in \"quotes\", too", "\"quoted\"", "5\" floppy", " \"lead", "a\032b",
                 "\xff\xfe", "x"}},
       Lines({"trail\t", "in \"quotes\", too", "\"quoted\"", "5\" floppy", " \"lead", "a\032b",
              "\xff\xfe", "x"}),
       0},
  };
  for (const Case& c : cases) {
    const std::string bytes = SavedBytes(c.settings);
    EXPECT_EQ(bytes, c.bytes) << "settings " << ShownRecord(c.settings);
    // Eight line ends of two bytes each. For the letters that makes 16 + 8 = 24 bytes; each quoted
    // setting adds two more.
    std::size_t length = 16;
    for (const std::string& value : c.settings.values) length += value.size();
    EXPECT_EQ(bytes.size(), length + 2 * c.quoted) << "settings " << ShownRecord(c.settings);
    ScratchDirectory scratch;
    // At 502 bytes it is longer than anything saved here, so old bytes left after the new content
    // would show in the comparison.
    WriteBytes(kFile, std::string(500, '#') + "\r\n");  // an older, longer file
    SaveSettings(c.settings, RealFileSystem());
    EXPECT_EQ(ReadFileBytes(kFile), c.bytes) << "settings " << ShownRecord(c.settings);
  }
}

TEST(SaveSettingsTest, EverySettingLoadsBackAsSaved) {
  const std::string kinds[] = {
      "Acme Tools",
      "",
      "Smith, Jones & Co",
      ",",
      "a\r\nb",
      "a\rb",
      "a\nb",
      "\n",
      "  leading spaces",
      "\tleading tab",
      "trailing spaces  ",
      "trailing tab\t",
      "\t",
      " ",
      "5\" floppy",
      "\xb0\xb1\xb2 code page",
      std::string(255, 'w') + ",",
      std::string(32765, 'l') + ",",  // with its quotes the longest item there is
  };
  for (const std::string& kind : kinds) {
    // Settings are indexed from 1. Each value is tried in every position, since the last has no
    // item after it, and a value that splits or swallows a line end shifts the numbered
    // neighbours, which the comparison catches.
    for (int n = 1; n <= kSettingCount; ++n) {
      Settings settings{{"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}};
      settings[n] = kind;
      const Outcome outcome = ReadFromMemory(SavedBytes(settings), 100000);
      EXPECT_EQ(outcome, Outcome(settings))
          << "setting " << n << " " << Shown(kind) << " came back as " << ShownOutcome(outcome);
    }
  }
}

TEST(SaveSettingsTest, SavedFileLoadsBackThroughTheFileSystem) {
  ScratchDirectory scratch;
  const Settings saved{{"Smith, Jones & Co", " 12 Main St", "Bradenton", "FL 34208",
                        "(941) 555-0100", "1001", ".07", "Smith & Jones\t"}};
  // One file system serves both the save and the load, so the descriptor check at the end covers
  // the two together.
  testing::FaultyFileSystem files(RealFileSystem());
  SaveSettings(saved, files);
  Settings loaded;
  LoadSettings(loaded, files);
  EXPECT_EQ(loaded, saved) << ShownRecord(loaded);
  // The settings file must be the sole entry, so a temporary file left by the save would fail
  // here.
  EXPECT_EQ(testing::EntryNames("."), std::vector<std::string>{kFile});
  EXPECT_TRUE(files.open_descriptors().empty());
}

}  // namespace
}  // namespace dornake
