/*
 * Tests ParseTerminfo on compiled entries built in memory from one sample, so the system's
 * database plays no part. The tests of sound input change the sample before it is turned into
 * bytes and change the expected entry to match. The tests of malformed input damage or cut the
 * finished bytes, finding the places through the TerminfoLayout that is filled in along with them.
 * All go through Parse, and Describe prints the entry when a comparison fails.
 */
#include "console/terminal/terminfo_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/testing/terminfo_bytes.h"

namespace dornake {
namespace {

using testing::PutShort;
using testing::SampleTerminfo;
using testing::TerminfoBytes;
using testing::TerminfoLayout;

// The order of the output is stable, since the maps and the set are sorted by name.
std::string Describe(const std::optional<TerminfoEntry>& entry) {
  if (!entry) return "no entry";
  std::ostringstream text;
  for (const auto& [name, value] : entry->strings) text << name << "=" << value << " ";
  for (const auto& [name, value] : entry->numbers) text << name << "#" << value << " ";
  for (const std::string& name : entry->flags) text << name << " ";
  return text.str();
}

bool Same(const std::optional<TerminfoEntry>& a, const std::optional<TerminfoEntry>& b) {
  // Two missing entries are the same; a missing one differs from any entry, even an empty one.
  if (!a || !b) return a.has_value() == b.has_value();
  return a->strings == b->strings && a->numbers == b->numbers && a->flags == b->flags;
}

// What SampleTerminfo holds of the capabilities the reader gives.
TerminfoEntry SampleEntry(int colors) {
  TerminfoEntry entry;
  // "ech" keeps its "$<5>" because ParseTerminfo copies strings as they stand; padding is stripped
  // later, in TraitsFromTerminfo.
  entry.strings = {
      {"clear", "\033[H\033[2J"},     {"el", "\033[K"},       {"ed", "\033[J"},
      {"cup", "\033[%i%p1%d;%p2%dH"}, {"civis", "\033[?25l"}, {"ech", "\033[%p1%dX$<5>"},
      {"dch", "\033[%p1%dP"},         {"ich", "\033[%p1%d@"}, {"Ss", "\033[%p1%d q"}};
  entry.numbers = {{"colors", colors}};
  entry.flags = {"bce", "RGB"};
  return entry;
}

// Each case's bytes are copied to a buffer of exactly their size, so that a read past
// them is a fault the sanitizers see.
std::optional<TerminfoEntry> Parse(const std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t> exact(bytes);
  return ParseTerminfo(exact);
}

TEST(TerminfoFileTest, ReadsTheCapabilitiesOfEveryKindInBothFormats) {
  // The two functions of a case go together: what `change` does to the sample, `expected` has to
  // do to the entry it should give.
  struct Case {
    const char* what;
    std::function<void(TerminfoBytes&)> change;
    std::function<void(TerminfoEntry&)> expected;
  };
  const auto same = [](TerminfoEntry&) {};
  // The indexes are the places in the parser's standard lists: 13 is "civis" among the strings but
  // "colors" among the numbers, and flag 28 is "bce". Cutting the strings to 106 keeps "dch" at
  // 105 and loses "ich" at 108. Cutting the flags to 28 leaves places 0 to 27, just short of
  // "bce".
  const Case cases[] = {
      {"the legacy format", [](TerminfoBytes&) {}, same},
      {"32-bit numbers",
       [](TerminfoBytes& b) {
         b.wide_numbers = true;
         // 1 << 24 needs the wide format, as 16 bits can't hold it.
         b.numbers[13] = 1 << 24;
       },
       [](TerminfoEntry& e) { e.numbers["colors"] = 1 << 24; }},
      {"absent strings",
       [](TerminfoBytes& b) {
         // Places 7 and 108 are "ed" and "ich". The strings between and around them must still be
         // found at their own places.
         b.strings[7].reset();
         b.strings[108].reset();
       },
       [](TerminfoEntry& e) {
         e.strings.erase("ed");
         e.strings.erase("ich");
       }},
      {"an empty string", [](TerminfoBytes& b) { b.strings[13] = ""; },
       [](TerminfoEntry& e) { e.strings["civis"] = ""; }},
      {"fewer strings than the last one wanted", [](TerminfoBytes& b) { b.strings.resize(106); },
       [](TerminfoEntry& e) { e.strings.erase("ich"); }},
      {"fewer flags than bce's place", [](TerminfoBytes& b) { b.flags.resize(28); },
       [](TerminfoEntry& e) { e.flags.erase("bce"); }},
      {"an odd number of names and flags", [](TerminfoBytes& b) { b.names += "x"; }, same},
      {"an absent number", [](TerminfoBytes& b) { b.numbers[13] = -1; },
       [](TerminfoEntry& e) { e.numbers.clear(); }},
      {"a cancelled number", [](TerminfoBytes& b) { b.numbers[13] = -2; },
       [](TerminfoEntry& e) { e.numbers.clear(); }},
      {"no numbers at all", [](TerminfoBytes& b) { b.numbers.clear(); },
       [](TerminfoEntry& e) { e.numbers.clear(); }},
      {"a generic type and a printing terminal",
       [](TerminfoBytes& b) {
         // Places 6 and 7 are "gn" and "hc". The parser only reports them, so the entry still has
         // a value.
         b.flags[6] = 1;
         b.flags[7] = 1;
       },
       [](TerminfoEntry& e) {
         e.flags.insert({"gn", "hc"});
       }},
      {"a cancelled flag", [](TerminfoBytes& b) { b.flags[28] = 0xfe; },
       [](TerminfoEntry& e) { e.flags.erase("bce"); }},
      {"no extended section", [](TerminfoBytes& b) { b.extended = false; },
       [](TerminfoEntry& e) {
         e.strings.erase("Ss");
         e.flags.erase("RGB");
       }},
      {"an empty extended section",
       [](TerminfoBytes& b) {
         // Unlike the case before, this leaves `extended` alone and empties the lists instead.
         b.extended_flags.clear();
         b.extended_numbers.clear();
         b.extended_strings.clear();
       },
       [](TerminfoEntry& e) {
         e.strings.erase("Ss");
         e.flags.erase("RGB");
       }},
      {"an even string table before the extended section",
       [](TerminfoBytes& b) { b.strings[6] = "\033[0K"; },
       [](TerminfoEntry& e) { e.strings["el"] = "\033[0K"; }},
      {"an odd number of extended flags",
       [](TerminfoBytes& b) { b.extended_flags.emplace_back("XT", 1); }, same},
      {"extended flags set and unset",
       [](TerminfoBytes& b) {
         // A flag that is listed with the value 0 counts as unset, so being named isn't enough.
         b.extended_flags = {{"RGB", 0}, {"Tc", 1}};
       },
       [](TerminfoEntry& e) {
         e.flags.erase("RGB");
         e.flags.insert("Tc");
       }},
      {"the first of two extended names counts",
       [](TerminfoBytes& b) {
         // The first "Tc" is 0 and hides the second, so neither "Tc" nor the replaced "RGB" is
         // expected.
         b.extended_flags = {{"Tc", 0}, {"Tc", 1}};
         b.extended_strings = {{"Ss", "first"}, {"Ss", "second"}};
       },
       [](TerminfoEntry& e) {
         e.flags.erase("RGB");
         e.strings["Ss"] = "first";
       }},
      {"an absent extended value before Ss",
       [](TerminfoBytes& b) {
         // An absent value takes no room in the table, so it must not count towards where the
         // names start. It still holds its place in the list, or "Ss" would be paired with the
         // wrong value.
         b.extended_strings = {{"Se", std::nullopt}, {"Ss", "\033[%p1%d q"}};
       },
       same},
      {"an extended name that is a standard one",
       [](TerminfoBytes& b) {
         // The extended section is searched only for "RGB", "Tc" and "Ss". A "bce" there can't
         // stand in for the standard flag, which is cleared here.
         b.extended_flags = {{"bce", 1}, {"RGB", 1}};
         b.flags[28] = 0;
       },
       [](TerminfoEntry& e) { e.flags.erase("bce"); }},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case keeps one change from reaching the next.
    TerminfoBytes bytes = SampleTerminfo(256);
    c.change(bytes);
    TerminfoEntry expected = SampleEntry(256);
    c.expected(expected);
    const std::optional<TerminfoEntry> entry = Parse(bytes.Bytes());
    EXPECT_TRUE(Same(entry, expected))
        << c.what << ": " << Describe(entry) << "\nexpected " << Describe(expected);
  }
}

TEST(TerminfoFileTest, MalformedBytesAreNoEntry) {
  // Works on finished bytes rather than on the sample, since these cases need counts and offsets
  // that disagree with the data.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, const TerminfoLayout&)> change;
  };
  // The header is six 16-bit values: magic at byte 0, then the sizes or counts of names, flags,
  // numbers, strings and table at 2, 4, 6, 8 and 10. The legacy magic 0432 is 0x011a, hence 0x1a01
  // with its bytes swapped. A count of 0x7fff is positive and passes the sign check, so it is the
  // section running past the end of the bytes that has to be noticed.
  const Case cases[] = {
      {"bad magic", [](auto& b, auto&) { PutShort(b, 0, 0433); }},
      {"the magic the wrong way round", [](auto& b, auto&) { PutShort(b, 0, 0x1a01); }},
      {"negative size of the names", [](auto& b, auto&) { PutShort(b, 2, -1); }},
      {"negative flag count", [](auto& b, auto&) { PutShort(b, 4, -3); }},
      {"negative number count", [](auto& b, auto&) { PutShort(b, 6, -1); }},
      {"negative string count", [](auto& b, auto&) { PutShort(b, 8, -2); }},
      {"negative table size", [](auto& b, auto&) { PutShort(b, 10, -1); }},
      {"huge names", [](auto& b, auto&) { PutShort(b, 2, 0x7fff); }},
      {"huge flag count", [](auto& b, auto&) { PutShort(b, 4, 0x7fff); }},
      {"huge number count", [](auto& b, auto&) { PutShort(b, 6, 0x7fff); }},
      {"huge string count", [](auto& b, auto&) { PutShort(b, 8, 0x7fff); }},
      {"huge table", [](auto& b, auto&) { PutShort(b, 10, 0x7fff); }},
      {"an offset at the end of the table",
       [](auto& b, auto& at) {
         // Offsets are two bytes each, so 2 * 10 reaches the one of "cup". ReadStrings refuses a
         // start that isn't inside the table.
         PutShort(b, at.offsets + 2 * 10, int(at.standard_end - at.table));
       }},
      {"an offset past the table", [](auto& b, auto& at) { PutShort(b, at.offsets + 20, 0x7000); }},
      {"a negative offset", [](auto& b, auto& at) { PutShort(b, at.offsets + 20, -3); }},
      {"an unused string's offset past the table",
       [](auto& b, auto& at) { PutShort(b, at.offsets, 0x7000); }},
      {"a string without its NUL",
       [](auto& b, auto& at) {
         // With an odd table the byte before standard_end is padding and the table's last NUL
         // comes before that, so both are overwritten.
         b[at.standard_end - 1] = 'x';
         b[at.standard_end - 2] = 'x';
       }},
      {"negative extended flag count", [](auto& b, auto& at) { PutShort(b, at.standard_end, -1); }},
      {"negative extended string count",
       [](auto& b, auto& at) { PutShort(b, at.standard_end + 4, -5); }},
      {"negative extended table size",
       [](auto& b, auto& at) { PutShort(b, at.standard_end + 8, -1); }},
      {"huge extended number count",
       [](auto& b, auto& at) { PutShort(b, at.standard_end + 2, 0x7fff); }},
      {"huge extended string count",
       [](auto& b, auto& at) { PutShort(b, at.standard_end + 4, 0x7fff); }},
      {"huge extended table", [](auto& b, auto& at) { PutShort(b, at.standard_end + 8, 0x7fff); }},
      {"an extended value past the table",
       [](auto& b, auto& at) { PutShort(b, at.extended_offsets, 0x7000); }},
      {"an extended name past the table",
       [](auto& b, auto& at) { PutShort(b, at.extended_offsets + 6, 0x7000); }},
      {"an absent extended name",
       [](auto& b, auto& at) { PutShort(b, at.extended_offsets + 6, -1); }},
      {"an extended name without its NUL", [](auto& b, auto&) { b.back() = 's'; }},
      {"extended values that overlap, leaving no room for the names",
       [](auto& b, auto& at) {
         // The second and third values now start at offset 0 and overlap. The parser finds the
         // names by adding up the lengths of the values, so text shared by several is counted each
         // time and the names are looked for too far on.
         PutShort(b, at.extended_offsets + 2, 0);
         PutShort(b, at.extended_offsets + 4, 0);
       }},
  };
  TerminfoLayout layout;
  const std::vector<std::uint8_t> sound = SampleTerminfo(256).Bytes(&layout);
  // The undamaged bytes must parse, or the cases below would pass whatever they changed.
  ASSERT_TRUE(Parse(sound).has_value());
  for (const Case& c : cases) {
    // Each case damages its own copy, so the offsets in `layout` stay right for all of them.
    std::vector<std::uint8_t> bytes = sound;
    c.change(bytes, layout);
    const std::optional<TerminfoEntry> entry = Parse(bytes);
    EXPECT_FALSE(entry.has_value()) << c.what << ": " << Describe(entry);
  }
}

// Cut anywhere, an entry is no entry; but where the standard capabilities end, with or
// without the padding after an odd string table, is the end of an entry without
// extended ones.
TEST(TerminfoFileTest, AnEntryCutShortIsNoEntry) {
  for (bool wide : {false, true}) {
    for (bool odd_table : {true, false}) {
      TerminfoBytes sample = SampleTerminfo(256);
      sample.wide_numbers = wide;
      // One character more than the sample's "\033[K" changes the table's length from odd to even,
      // and with it whether a padding byte follows.
      if (!odd_table) sample.strings[6] = "\033[0K";
      TerminfoLayout layout;
      const std::vector<std::uint8_t> bytes = sample.Bytes(&layout);
      ASSERT_TRUE(Parse(bytes).has_value());
      // The full size is left out, as it has just been shown to parse.
      for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::optional<TerminfoEntry> entry =
            Parse(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + long(size)));
        // With an odd table, one byte less than standard_end loses only the padding, and the
        // parser accepts an entry that ends there. With an even table the same cut takes the last
        // byte of the table itself.
        const bool standard_end =
            size == layout.standard_end || (odd_table && size == layout.standard_end - 1);
        // Checked in both directions: the cuts at the standard end must give an entry, and all
        // others must not.
        EXPECT_EQ(entry.has_value(), standard_end)
            << (wide ? "32-bit numbers" : "legacy") << (odd_table ? ", odd" : ", even")
            << " table, cut to " << size << " of " << bytes.size() << " bytes: " << Describe(entry);
        if (standard_end && entry) {
          // "Ss" is read only from the extended section, so finding it here would mean that bytes
          // past the cut had been used.
          EXPECT_FALSE(entry->strings.contains("Ss"));
        }
      }
    }
  }
}

TEST(TerminfoFileTest, AFileLongerThanAnyEntryIsNoEntry) {
  std::vector<std::uint8_t> bytes = SampleTerminfo(256).Bytes();
  // Exactly 32768 bytes is still accepted, as the parser refuses only more than the limit.
  bytes.resize(kTerminfoFileLimit, 0);  // bytes after the extended section count for nothing
  EXPECT_TRUE(Parse(bytes).has_value());
  // At 32769 bytes the size check refuses the input before the header is read, although the entry
  // at its start is unchanged.
  bytes.push_back(0);
  EXPECT_FALSE(Parse(bytes).has_value());
}

}  // namespace
}  // namespace dornake
