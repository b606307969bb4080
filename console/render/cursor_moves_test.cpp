/*
 * Checks the exact bytes chosen for moves from known, unknown and wrap-pending cursors, with a
 * stub rewrite that writes `x` for each cell passed. Each case in the table also checks that the
 * measured length equals the bytes appended and that the cursor is recorded at the target. A
 * second test refuses the rewrite after writing to its buffer, to show that this text stays out of
 * the result.
 */
#include "console/render/cursor_moves.h"

#include <gtest/gtest.h>

#include <string>

namespace dornake {
namespace {

// Spells control bytes as text so that a failed comparison can be read.
std::string Visible(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) {
    if (c == '\x1b') {
      shown += "\\e";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\b') {
      shown += "\\b";
    } else {
      shown += c;
    }
  }
  return shown;
}

struct MoveCase {
  TerminalCursor from;
  int row;
  int column;
  bool rewrite;  // the cells passed on the target row may be written again as 'x'
  const char* expected;
};

TEST(CursorMovesTest, ShortestMoveToATarget) {
  const TerminalCursor unknown{};
  const auto at = [](int row, int column) { return TerminalCursor{true, row, column, false}; };
  // With the wrap pending, even a move to the same cell must send something: for (9, 80), CR and
  // ESC [ 79 C take 6 bytes against 7 for ESC [ 9 ; 80 H.
  const auto waiting = [](int row) { return TerminalCursor{true, row, 80, true}; };
  const MoveCase cases[] = {
      {unknown, 1, 1, true, "\x1b[H"},
      {unknown, 5, 1, true, "\x1b[5H"},
      {unknown, 1, 7, true, "\x1b[;7H"},
      {unknown, 5, 7, true, "\x1b[5;7H"},
      {at(9, 45), 9, 45, true, ""},
      {at(9, 45), 9, 44, true, "\b"},
      {at(9, 45), 9, 41, true, "\b\b\b\b"},  // as short as CUB
      {at(9, 45), 9, 40, true, "\x1b[5D"},
      {at(9, 45), 9, 46, false, "\x1b[C"},
      {at(9, 45), 9, 46, true, "x"},
      {at(9, 45), 9, 47, true, "xx"},
      {at(9, 45), 9, 55, true, "\x1b[10C"},
      {at(9, 45), 12, 45, true, "\n\n\n"},
      {at(9, 45), 14, 45, true, "\x1b[5B"},
      {at(9, 45), 7, 45, true, "\x1b[2A"},
      {at(9, 45), 11, 1, true, "\r\n\n"},
      {at(9, 45), 10, 2, true, "\r\nx"},
      {at(1, 1), 20, 70, true, "\x1b[20;70H"},
      {waiting(9), 10, 1, true, "\r\n"},
      {waiting(9), 9, 80, true, "\r\x1b[79C"},  // on the cell itself, not beyond it
      {waiting(9), 9, 79, true, "\r\x1b[78C"},
      {waiting(25), 24, 1, true, "\r\x1b[A"},
      {waiting(25), 3, 40, true, "\x1b[3;40H"},
  };
  const auto rewrite = [](int, int from, int to, std::string& out) {
    out.append(static_cast<std::size_t>(to - from), 'x');
    return true;
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "from " << c.from.row << "," << c.from.column
                 << (c.from.known ? "" : " unknown") << (c.from.pending_wrap ? " waiting" : "")
                 << " to " << c.row << "," << c.column);
    TerminalCursor cursor = c.from;
    std::string out;
    // CellRewrite holds a pointer to the lambda, not a copy, so `rewrite` is a named object
    // declared outside the loop.
    const CellRewrite allowed = c.rewrite ? CellRewrite(rewrite) : CellRewrite{};
    // Measured first, because the append below moves `cursor` to the target.
    const std::size_t length = CursorMoveLength(cursor, c.row, c.column, allowed);
    AppendCursorMove(cursor, c.row, c.column, allowed, out);
    EXPECT_EQ(Visible(out), Visible(c.expected));
    EXPECT_EQ(length, out.size());
    EXPECT_EQ(cursor, (TerminalCursor{true, c.row, c.column, false}));
  }
}

TEST(CursorMovesTest, RefusedRewriteFallsBackToAMove) {
  const auto refused = [](int, int, int, std::string& out) {
    out += "junk";  // must not leak into the output when the rewrite is refused
    return false;
  };
  // One column ahead, the refusal is met three times: in the check for short steps, in the
  // relative route and in the route from column 1. Each drops the junk, and ESC [ C wins with 3
  // bytes.
  TerminalCursor cursor{true, 9, 45, false};
  std::string out;
  AppendCursorMove(cursor, 9, 46, refused, out);
  EXPECT_EQ(Visible(out), Visible("\x1b[C"));
}

}  // namespace
}  // namespace dornake
