#include "console/render/shown_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/testing/random_changes.h"
#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

struct ChangeCase {
  std::string name;
  std::function<void(Screen&)> change;
  bool utf8;
  std::vector<int> changed;  // the rows Update reports; every row where empty and `all`
  bool all = false;
};

// After any change between two updates, the kept cells are those ShownScreen gives
// for the screen as it is now, and the text count is that of those cells.
TEST(ShownRowsTest, KeepsWhatShownScreenGivesAfterEachChange) {
  const std::vector<ChangeCase> cases = {
      {"nothing", [](Screen&) {}, true, {}},
      {"one character", [](Screen& s) { s.At(9, 43).character = 'x'; }, true, {9}},
      {"a character after the text of the row",
       [](Screen& s) { s.At(5, 28).character = 'E'; },
       true,
       {5}},
      {"text replaced by blanks", [](Screen& s) { s.At(5, 27).character = ' '; }, true, {5}},
      {"a colour only",
       [](Screen& s) {
         s.At(9, 43).colours = {17, 3};
       },
       true,
       {9}},
      {"byte 0 and a control byte",
       [](Screen& s) {
         // Row 25 is expected although byte 0 shows as a space in the colours already there: the
         // report follows the screen's own bytes, not how they look.
         s.At(25, 80) = Cell{0, {1, 3}}, s.At(1, 1).character = 7;
       },
       true,
       {1, 25}},
      {"every row",
       [](Screen& s) {
         s.cells.fill(Cell{'#', {7, 0}});
       },
       true,
       {},
       true},
      {"the character set only", [](Screen&) {}, false, {}, true},
      {"the character set and a glyph",
       [](Screen& s) { s.At(5, 5).character = 200; },
       false,
       {},
       true},
  };
  for (const ChangeCase& test : cases) {
    ShownRows rows;
    Screen screen;
    screen.cells.fill(Cell{' ', {1, 3}});
    screen.At(5, 27).character = 'D';
    screen.At(1, 1).character = 200;
    // Sets the baseline in the default look, so a case with `utf8` false changes the look between
    // the two updates.
    rows.Update(screen, CellLook{});
    test.change(screen);
    const ShownCells& kept = rows.Update(screen, CellLook{test.utf8});
    const ShownCells fresh = ShownScreen(screen, CellLook{test.utf8});
    EXPECT_TRUE(kept == fresh) << test.name;
    int text = 0;
    // Row 25 stays out of both counts; with '#' in every cell this gives 24 * 80 = 1920.
    for (int i = 0; i < 24 * kScreenColumns; ++i) {
      text += fresh[static_cast<std::size_t>(i)].character != ' ' ? 1 : 0;
    }
    EXPECT_EQ(rows.TextCells(24), text) << test.name;
    // An empty list without `all` means that no row may be reported.
    RowSet changed = test.all ? kAllRows : 0;
    for (int row : test.changed) changed |= RowBit(row);
    EXPECT_EQ(rows.changed(), changed) << test.name;
  }
}

// The rows that differ between two screens, compared whole.
RowSet DifferingRows(const Screen& a, const Screen& b) {
  RowSet rows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t first = Screen::Index(row, 1);
    if (!SameCells(&a.cells[first], &b.cells[first], kScreenColumns)) rows |= RowBit(row);
  }
  return rows;
}

// The console's row marks never hide a change: after any random changes the kept cells
// are a fresh shown screen's, and the rows reported changed are those a whole comparison
// with the screen before finds.
TEST(ShownRowsTest, ConsoleMarksMissNoChange) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    testing::ScriptedHost host;
    Console console(host);
    testing::RandomChanges changes(console, seed);
    ShownRows rows;
    rows.Update(console.screen(), CellLook{});
    Screen before = console.screen();
    for (int step = 0; step < 300; ++step) {
      std::string applied;
      for (int n = changes.Uniform(0, 3); n > 0; --n) applied += changes.Apply() + "; ";
      const Screen& now = console.screen();
      const std::string context =
          "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + applied;
      ASSERT_TRUE(rows.Update(now, CellLook{}) == ShownScreen(now, CellLook{})) << context;
      EXPECT_EQ(rows.changed(), DifferingRows(now, before)) << context;
      before = now;
    }
  }
}

// A copy of a console's screen carries no marks: changed by hand after the console's screen
// was shown, it is compared again.
TEST(ShownRowsTest, CopyOfMarkedScreenComparedAgain) {
  testing::ScriptedHost host;
  Console console(host);
  console.Clear();
  console.Write("marked");
  ShownRows rows;
  rows.Update(console.screen(), CellLook{});
  Screen copy = console.screen();
  copy.At(1, 3).character = 'Z';
  EXPECT_TRUE(rows.Update(copy, CellLook{}) == ShownScreen(copy, CellLook{}));
  EXPECT_EQ(rows.changed(), RowBit(1));
  Screen assigned;
  assigned = console.screen();
  assigned.At(1, 4).character = 'Y';
  EXPECT_TRUE(rows.Update(assigned, CellLook{}) == ShownScreen(assigned, CellLook{}));
}

}  // namespace
}  // namespace dornake
