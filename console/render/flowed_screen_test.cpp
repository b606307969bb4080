#include "console/render/flowed_screen.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

void Put(Screen& screen, int row, int column, std::string_view text) {
  for (char c : text) screen.At(row, column++).character = static_cast<std::uint8_t>(c);
}

// The report of a run that could not begin, on a narrow terminal: every character shows,
// each row's text broken at the blanks between words (a word longer than the terminal's
// width where the width ends), nothing beyond the cursor's row.
TEST(FlowedScreenTest, RowsAreBrokenBetweenWordsAndEndAtTheCursor) {
  Screen screen;
  Put(screen, 2, 1, "Illegal function call in module DRN3SET  at address 0F21:0012");
  Put(screen, 4, 1, "Hit any key to return to system");
  Put(screen, 9, 1, "never shown");
  screen.cursor_row = 4;
  screen.cursor_column = 32;
  struct Case {
    int width;
    std::string_view flowed;
  };
  const Case cases[] = {
      {60,
       "\r\n"
       "Illegal function call in module DRN3SET  at address\r\n"
       "0F21:0012\r\n"
       "\r\n"
       "Hit any key to return to system"},
      {30,
       "\r\n"
       "Illegal function call in\r\n"
       "module DRN3SET  at address\r\n"
       "0F21:0012\r\n"
       "\r\n"
       "Hit any key to return to\r\n"
       "system"},
      {31,  // a line that fills the width exactly
       "\r\n"
       "Illegal function call in module\r\n"
       "DRN3SET  at address 0F21:0012\r\n"
       "\r\n"
       "Hit any key to return to system"},
      {39,  // the break falls on the second of two blanks
       "\r\n"
       "Illegal function call in module DRN3SET\r\n"
       "at address 0F21:0012\r\n"
       "\r\n"
       "Hit any key to return to system"},
      {7,  // words longer than a line are broken where it ends
       "\r\n"
       "Illegal\r\n"
       "functio\r\n"
       "n call\r\n"
       "in\r\n"
       "module\r\n"
       "DRN3SET\r\n"
       "at\r\n"
       "address\r\n"
       "0F21:00\r\n"
       "12\r\n"
       "\r\n"
       "Hit any\r\n"
       "key to\r\n"
       "return\r\n"
       "to\r\n"
       "system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(testing::Printable(FlowedScreen(screen, c.width, true)),
              testing::Printable("\x1b[0m\x1b[H\x1b[2J" + std::string(c.flowed)));
  }
}

TEST(FlowedScreenTest, TheCursorsRowKeepsItsBlanksUpToTheCursor) {
  Screen screen;
  Put(screen, 1, 1, "*Break*");
  screen.cursor_row = 1;
  screen.cursor_column = 10;
  EXPECT_EQ(FlowedScreen(screen, 40, true), "\x1b[0m\x1b[H\x1b[2J*Break*  ");
}

}  // namespace
}  // namespace dornake
