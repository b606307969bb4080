#include "console/render/flowed_screen.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

void Put(Screen& screen, int row, int column, std::string_view text) {
  for (char c : text) screen.At(row, column++).character = static_cast<std::uint8_t>(c);
}

// The report of a run that could not begin, on a terminal of 30 columns: every character
// shows, each row's text broken where the terminal ends, nothing beyond the cursor's row.
TEST(FlowedScreenTest, RowsAreBrokenAtTheTerminalsWidthAndEndAtTheCursor) {
  Screen screen;
  Put(screen, 2, 1, "Illegal function call in module DRN3SET  at address 0F21:0012");
  Put(screen, 4, 1, "Hit any key to return to system");
  Put(screen, 9, 1, "never shown");
  screen.cursor_row = 4;
  screen.cursor_column = 32;
  EXPECT_EQ(testing::Printable(FlowedScreen(screen, 30, true)),
            testing::Printable("\x1b[0m\x1b[H\x1b[2J"
                               "\r\n"
                               "Illegal function call in modul\r\n"
                               "e DRN3SET  at address 0F21:001\r\n"
                               "2\r\n"
                               "\r\n"
                               "Hit any key to return to syste\r\n"
                               "m"));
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
