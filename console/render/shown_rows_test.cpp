/*
 * Checks that a second update after one change leaves the same cells as converting the whole
 * screen afresh. Each case has its own cache and base screen: it updates once, applies its change,
 * updates again, and then compares the kept cells, the text count and the reported rows.
 */
#include "console/render/shown_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace dornake
