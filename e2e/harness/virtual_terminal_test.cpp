/*
 * Feeds escape sequences to a 25 by 80 VirtualTerminal and checks the resulting snapshots, replies
 * and counters. The tests cover colours, the cursor, queries, resize requests, the alternate
 * screen and resizing. Within a test the terminal keeps its state from one Feed to the next, so
 * the order of the calls matters; each test gets a new terminal from the fixture.
 */
#include "e2e/harness/virtual_terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "e2e/harness/pc_colour.h"

namespace dornake::e2e {
namespace {

class VirtualTerminalTest : public ::testing::Test {
 protected:
  // Starts with an empty string for each call, so the result holds only the answers to these
  // bytes.
  std::string Feed(std::string_view bytes) {
    std::string replies;
    terminal_.Feed(bytes, replies);
    return replies;
  }

  VirtualTerminal terminal_{{25, 80}};
};

TEST_F(VirtualTerminalTest, CellsKeepTextAndPcColoursOfBothPalettes) {
  // Terminal colour codes and PC colour numbers order red and blue differently: 34 (blue) is PC
  // colour 1, and 46 (cyan) is 3.
  Feed("\x1b[2;3H\x1b[34;46mAB");                                   // 16 colours: blue on cyan
  Feed("\x1b[38;2;170;85;0;48;2;0;0;0mC");                          // VGA brown on black
  // The reset comes first so that the glyphs get the default colours. The arrow, the corner and a
  // space fill columns 1 to 3, which puts the reversed R in column 4.
  Feed("\x1b[0m\x1b[3;1H\xe2\x86\x90\xe2\x95\x94 \x1b[7;31;47mR");  // glyphs; reversed
  const ScreenSnapshot screen = terminal_.Snapshot();
  struct Case {
    int row, column;
    std::string text;
    int foreground, background;
  };
  // The cell at (2, 6) was never written, so it must be a blank in the default colours. R was sent
  // as red on white and is expected reversed, 7 on 4.
  const Case cases[] = {
      {2, 3, "A", 1, 3},
      {2, 4, "B", 1, 3},
      {2, 5, "C", 6, 0},
      {2, 6, " ", kDefaultColour, kDefaultColour},
      {3, 1, "\u2190", kDefaultColour, kDefaultColour},
      {3, 2, "\u2554", kDefaultColour, kDefaultColour},
      {3, 4, "R", 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
    const ScreenCell& cell = screen.At(c.row, c.column);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
  }
  EXPECT_EQ(screen.TextAt(2, 1, 6), "  ABC ");
  // The pen still reads as red on white, since reverse swaps the colours of the cells but not of
  // the pen.
  EXPECT_EQ(screen.pen_foreground, 4);
  EXPECT_EQ(screen.pen_background, 7);
  Feed("\x1b[m");
  EXPECT_EQ(terminal_.Snapshot().pen_foreground, kDefaultColour);
  EXPECT_EQ(terminal_.Snapshot().pen_background, kDefaultColour);
}

TEST_F(VirtualTerminalTest, TracksCursorPositionVisibilityAndShape) {
  struct Case {
    std::string bytes;
    ScreenPosition position;
    bool visible;
    TerminalCursorShape shape;
  };
  // The cases build on each other: each lists the full state expected after its bytes, including
  // what earlier ones left. Hiding the cursor, for example, must not move it from (5, 10).
  const Case cases[] = {
      {"\x1b[5;10H", {5, 10}, true, TerminalCursorShape::Block},
      {"\x1b[?25l", {5, 10}, false, TerminalCursorShape::Block},
      {"\x1b[4 q\x1b[?25h", {5, 10}, true, TerminalCursorShape::Underline},
      {"\x1b[6 q", {5, 10}, true, TerminalCursorShape::Bar},
      {"\x1b[2 q\r\n", {6, 1}, true, TerminalCursorShape::Block},
      {"\x1b[25;80Hx", {25, 80}, true, TerminalCursorShape::Block},  // waits at the edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Feed(c.bytes);
    const ScreenSnapshot screen = terminal_.Snapshot();
    EXPECT_EQ(screen.cursor, c.position);
    EXPECT_EQ(screen.cursor_visible, c.visible);
    EXPECT_EQ(screen.cursor_shape, c.shape);
  }
}

TEST_F(VirtualTerminalTest, AnswersQueriesAsATerminalDoes) {
  // The position report gives row and column counted from 1, just as the move before it did.
  EXPECT_EQ(Feed("\x1b[12;34H\x1b[6n"), "\x1b[12;34R");
  EXPECT_EQ(Feed("plain text"), "");
}

TEST_F(VirtualTerminalTest, CountsBellsBytesAndResizeRequests) {
  Feed("\a");
  Feed("x\ay\x1b[8;30;100t");
  Feed("\x1b[8;;t\x1b[18t");  // incomplete request, a size report request: neither counts
  EXPECT_EQ(terminal_.Bells(), 2);
  // One byte for the first Feed; then three for "x\ay" and eleven for the request; then six and
  // five for the two sequences that record nothing.
  EXPECT_EQ(terminal_.BytesReceived(), 1u + 14u + 11u);
  const std::vector<TerminalSize> requests = terminal_.TakeResizeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (TerminalSize{30, 100}));
  // Taking the requests empties the list, so the same one is not returned twice.
  EXPECT_TRUE(terminal_.TakeResizeRequests().empty());
  EXPECT_EQ(terminal_.size(), (TerminalSize{25, 80}));  // a request alone changes nothing
}

TEST_F(VirtualTerminalTest, AlternateScreenHidesAndRestoresTheMainOne) {
  Feed("main");
  // Moves the cursor home before writing, so "alt" starts at column 1 wherever the switch left the
  // cursor. The blank expected in column 4 shows that the "n" of "main" is hidden.
  Feed("\x1b[?1049h\x1b[Halt");
  EXPECT_TRUE(terminal_.Snapshot().alternate_screen);
  EXPECT_EQ(terminal_.Snapshot().TextAt(1, 1, 4), "alt ");
  Feed("\x1b[?1049l");
  EXPECT_FALSE(terminal_.Snapshot().alternate_screen);
  EXPECT_EQ(terminal_.Snapshot().TextAt(1, 1, 4), "main");
}

TEST_F(VirtualTerminalTest, ResizeChangesTheSnapshot) {
  // The snapshot takes its dimensions from the new size, without any bytes being fed.
  terminal_.Resize({30, 100});
  const ScreenSnapshot screen = terminal_.Snapshot();
  EXPECT_EQ(screen.rows(), 30);
  EXPECT_EQ(screen.columns(), 100);
}

}  // namespace
}  // namespace dornake::e2e
