/*
 * Checks the snapshot's search and comparison on small screens built with Fill and Put, with no
 * terminal involved. The first test covers positions when characters take several bytes or text
 * crosses a row end; the second covers which differences are reported and how they are worded.
 */
#include "e2e/harness/screen_snapshot.h"

#include <gtest/gtest.h>

#include "e2e/harness/pc_colour.h"

namespace dornake::e2e {
namespace {

TEST(ScreenSnapshotTest, FindsTextAcrossTheWrapCountingCellsNotBytes) {
  ScreenSnapshot screen(3, 10);
  screen.Fill(7, 0);
  // Two arrows take six bytes but two cells, so "abc" must be found at column 3.
  screen.Put(1, 1, "\u2190\u2190abc", 7, 0);
  // "Hit" fills columns 8 to 10 and the next row begins with a space, so "Hit any" exists only in
  // the joined rows.
  screen.Put(1, 8, "Hit", 7, 0);
  screen.Put(2, 1, " any", 7, 0);
  struct Case {
    std::string text;
    std::optional<ScreenPosition> at;
  };
  const Case cases[] = {
      {"abc", ScreenPosition{1, 3}}, {"Hit any", ScreenPosition{1, 8}},
      {"any", ScreenPosition{2, 2}}, {"\u2190a", ScreenPosition{1, 2}},
      {"absent", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(screen.Find(c.text), c.at) << c.text;
  EXPECT_TRUE(TextAt(1, 2, "\u2190abc").holds(screen));
  EXPECT_FALSE(TextAt(1, 2, "\u2190abd").holds(screen));
  EXPECT_FALSE(TextAt(1, 9, "Hit").holds(screen));  // runs off the row
}

TEST(ScreenSnapshotTest, DifferencesNameRowsAndColoursButNotTheInkOfBlanks) {
  ScreenSnapshot expected(2, 5);
  expected.Fill(0, 3);
  expected.Put(1, 1, "ab", 1, 3);
  ScreenSnapshot same = expected;
  same.At(2, 4).foreground = 7;  // a blank's foreground cannot be seen
  EXPECT_EQ(Differences(expected, same), "");

  ScreenSnapshot other_text = expected;
  other_text.Put(1, 2, "x", 1, 3);
  EXPECT_NE(Differences(expected, other_text).find("row 1 is   |ax   |"), std::string::npos)
      << Differences(expected, other_text);

  ScreenSnapshot other_colour = expected;
  // One change on a blank's background and one on a letter's foreground: both are visible, so both
  // must be reported.
  other_colour.At(2, 5).background = 0;
  other_colour.At(1, 1).foreground = 0;
  const std::string difference = Differences(expected, other_colour);
  EXPECT_NE(difference.find("column 5 is black on black, expected black on cyan"),
            std::string::npos)
      << difference;
  EXPECT_NE(difference.find("column 1 is black on cyan, expected blue on cyan"), std::string::npos)
      << difference;

  // Different sizes count as a difference by themselves.
  EXPECT_NE(Differences(expected, ScreenSnapshot(3, 5)), "");
}

}  // namespace
}  // namespace dornake::e2e
