#include "setup/file/read_item.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/model/failure.h"
#include "console/testing/failure_words.h"
#include "setup/testing/memory_byte_source.h"
#include "setup/testing/scratch_directory.h"
#include "setup/testing/shown_bytes.h"

namespace dornake {
namespace {

using namespace std::string_literals;
using testing::FailureOf;
using testing::Shown;
using testing::WordsOf;

// Every item of `bytes`, up to the failure that ends the reading.
struct Reading {
  std::vector<std::string> items;
  std::string failure;
};

Reading ReadAll(std::string_view bytes, std::size_t chunk, StringSpace space = StringSpace()) {
  MemoryByteSource source(bytes, chunk);
  ItemReader reader(source, space);
  Reading reading;
  // No case has this many items: a reader that never meets the end stops here.
  constexpr int kMostItems = 100;
  const std::optional<std::string> failure = FailureOf([&] {
    for (int n = 0; n < kMostItems; ++n) reading.items.push_back(reader.ReadItem());
  });
  reading.failure = failure.value_or("<no end of data>");
  return reading;
}

std::string ShownItems(const std::vector<std::string>& items) {
  std::string shown;
  for (const std::string& item : items) shown += Shown(item) + " ";
  return shown;
}

constexpr std::size_t kChunks[] = {1, 2, 5, 4096};

TEST(ReadItemTest, CutsTheStreamIntoRawItems) {
  struct Case {
    std::string bytes;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},             // carriage returns alone
      {"a\r\r\n", {"a", ""}},             // the byte after CR stays unless LF
      {"a\r\n \r\n", {"a", ""}},          // a line of spaces is an empty item
      {"a,b , c\r\n", {"a", "b ", "c"}},  // leading spaces skipped, trailing kept
      {",,,", {"", "", ""}},
      {"a,\r\n", {"a", ""}},
      {"a\nb\nc\n", {"abc"}},    // line feeds alone join the lines
      {"a\n\n\rb\r\n", {"ab"}},  // and so do LF ... LF CR
      {"a\n\r\nb", {"ab"}},
      {"\nab\r\n", {"ab"}},
      {"\"q, r\r\ns\"\r\nt", {"\"q, r\r\ns", "t"}},  // quoted across a line end
      {"\"q\"   ,t", {"\"q", "t"}},
      {"\"q\"\rt", {"\"q", "t"}},
      {"\"q\"x,y", {"\"q", "x", "y"}},  // other text after the quote: next item
      {"\"q\"\nx", {"\"q", "x"}},
      {"  \"q\"", {"\"q"}},
      {"\"open, to the end", {"\"open, to the end"}},
      {"\"\"\r\n", {"\""}},
      {"\t\"q\",x", {"\t\"q\"", "x"}},  // a tab first: a plain item
      {"5\" floppy\r\n", {"5\" floppy"}},
      {"a\0b\r\n"s, {"ab"}},  // byte 0 dropped
      {"\0"s, {""}},
      {" \0 x"s, {" x"}},  // byte 0 first makes the item plain
      {"\0\"q,r\""s, {"\"q", "r\""}},
      {"\"a\0b\"\0,c"s, {"\"ab", "c"}},
      {"a\r\0\nb"s, {"a", "b"}},
      {"a\032b,c", {"a"}},  // byte 26 ends the data
      {"\032abc", {}},
      {"\"q\032\"", {"\"q"}},
      {"a\r\032\n", {"a"}},
      {"\xff\x80,\xb3\r\n", {"\xff\x80", "\xb3"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : kChunks) {
      const Reading reading = ReadAll(c.bytes, chunk);
      EXPECT_EQ(reading.items, c.items) << "bytes " << Shown(c.bytes) << " read " << chunk
                                        << " at a time gave " << ShownItems(reading.items);
      EXPECT_EQ(reading.failure, WordsOf(Failure::InputPastEndOfFile))
          << "bytes " << Shown(c.bytes);
    }
  }
}

TEST(ReadItemTest, ReadsItemsUpTo32767BytesWhole) {
  struct Case {
    std::string bytes;
    std::vector<std::string> items;
    std::string failure;
  };
  const std::string longest(kLongestItem, 'x');
  const Case cases[] = {
      {longest + "\r\nnext", {longest, "next"}, WordsOf(Failure::InputPastEndOfFile)},
      {"a\r\n" + longest + "x\r\n", {"a"}, WordsOf(Failure::IllegalFunctionCall)},
      {"\"" + longest.substr(1) + "\"",
       {"\"" + longest.substr(1)},
       WordsOf(Failure::InputPastEndOfFile)},
      {"\"" + longest + "\"", {}, WordsOf(Failure::IllegalFunctionCall)},
      {std::string(40000, ' ') + "a",
       {"a"},
       WordsOf(Failure::InputPastEndOfFile)},  // skipped spaces
      {longest + std::string(5000, '\0') + "\r\n", {longest}, WordsOf(Failure::InputPastEndOfFile)},
      {std::string(70000, 'x'), {}, WordsOf(Failure::IllegalFunctionCall)},
  };
  for (const Case& c : cases) {
    const Reading reading = ReadAll(c.bytes, 4096);
    EXPECT_EQ(reading.items, c.items) << "bytes " << Shown(c.bytes);
    EXPECT_EQ(reading.failure, c.failure) << "bytes " << Shown(c.bytes);
  }
}

TEST(ReadItemTest, TextStorageThatRunsOutEndsWithOutOfStringSpace) {
  struct Case {
    std::string bytes;
    std::size_t capacity;
    std::size_t items_read;
    std::string failure;
  };
  const Case cases[] = {
      {"aaaaa,bbbbb,", 10, 2, WordsOf(Failure::InputPastEndOfFile)},  // exactly fits
      {"aaaaa,bbbbbb,", 10, 1, WordsOf(Failure::OutOfStringSpace)},   // counts over all items
      {std::string(1000, 'x'), 999, 0, WordsOf(Failure::OutOfStringSpace)},
      // The storage runs out before the item passes the longest length.
      {std::string(40000, 'x'), 30000, 0, WordsOf(Failure::OutOfStringSpace)},
      {std::string(40000, 'x'), 32766, 0, WordsOf(Failure::OutOfStringSpace)},
      {std::string(40000, 'x'), 32767, 0, WordsOf(Failure::IllegalFunctionCall)},
  };
  for (const Case& c : cases) {
    const Reading reading = ReadAll(c.bytes, 4096, StringSpace(c.capacity));
    EXPECT_EQ(reading.items.size(), c.items_read) << "bytes " << Shown(c.bytes);
    EXPECT_EQ(reading.failure, c.failure)
        << "bytes " << Shown(c.bytes) << ", capacity " << c.capacity;
  }
}

TEST(ReadItemTest, CountsWhatItTakesButNotWhatItOnlyLooksAt) {
  struct Case {
    std::string bytes;
    std::size_t consumed;  // by the first item
  };
  const Case cases[] = {
      {"ab\r\ncd", 4},      // CR LF taken
      {"ab\rcd", 3},        // the byte after CR only looked at
      {"ab,cd", 3},         // the comma taken
      {"  ab,cd", 5},       // and the spaces before the item
      {"\"a,b\"  ,cd", 8},  // closing quote, spaces and comma taken
      {"\"a\"x", 3},        // the text after the closing quote only looked at
      {"ab\032cd", 3},      // the byte 26 that ends the data
      {"a\0\0,b"s, 4},      // dropped bytes 0
  };
  for (const Case& c : cases) {
    MemoryByteSource source(c.bytes);
    StringSpace space;
    ItemReader reader(source, space);
    reader.ReadItem();
    EXPECT_EQ(reader.consumed(), c.consumed) << "bytes " << Shown(c.bytes);
  }
}

}  // namespace
}  // namespace dornake
