#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace dornake {

// Where the terminal's cursor is, as far as the renderer knows.
struct TerminalCursor {
  bool known = false;
  int row = 1;  // counted from 1
  int column = 1;
  // A character went into the last column: terminals differ on whether the cursor is
  // on it or beyond it, so only CR and an absolute position are safe from here.
  bool pending_wrap = false;
  bool operator==(const TerminalCursor&) const = default;
};

// Appends the bytes that write cells [from, to) of `row` again as the terminal already
// shows them, in the colours currently set; false, with nothing appended, where those
// cells are not known to be right or are in other colours.
using CellRewrite = std::function<bool(int row, int from, int to, std::string& out)>;

// Appends the shortest bytes that take the cursor to (row, column) and records it
// there. The target must be a row the terminal has: a move down by LF never starts on
// the terminal's last row then, so it never scrolls.
void AppendCursorMove(TerminalCursor& cursor, int row, int column, const CellRewrite& rewrite,
                      std::string& out);
// The length of what AppendCursorMove would append.
std::size_t CursorMoveLength(const TerminalCursor& cursor, int row, int column,
                             const CellRewrite& rewrite);
// CUP in its shortest form: ESC [ H, ESC [ r H, ESC [ ; c H or ESC [ r ; c H.
void AppendCursorPosition(int row, int column, std::string& out);

}  // namespace dornake
