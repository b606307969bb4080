/*
 * Brings the terminal's cursor to a cell by building each route usable from its present state and
 * keeping the shortest: an absolute position, a relative move from where it is, or CR and a
 * relative move from column 1. Appending and measuring share this search, so their sizes agree
 * while the rewrite callable answers alike. Only appending updates the cursor, so a length must be
 * asked for first.
 */
#include "console/render/cursor_moves.h"

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

void KeepShorter(std::string& best, std::string candidate) {
  // A tie keeps the earlier candidate, so the order of calls decides between equal routes.
  if (candidate.size() < best.size()) best = std::move(candidate);
}

std::string Vertical(int from, int to) {
  if (to == from) return {};
  if (to < from) return sequences::CursorUp(from - to);
  // One LF a row counts on LF keeping the column. Four rows cost 4 bytes either way and stay LFs;
  // five go to ESC [ 5 B.
  std::string best(static_cast<std::size_t>(to - from), '\n');
  KeepShorter(best, sequences::CursorDown(to - from));
  return best;
}

std::string Horizontal(int row, int from, int to, const CellRewrite& rewrite) {
  if (to == from) return {};
  if (to < from) {
    std::string best(static_cast<std::size_t>(from - to), '\b');
    KeepShorter(best, sequences::CursorBackward(from - to));
    return best;
  }
  std::string best = sequences::CursorForward(to - from);
  std::string again;
  // Whatever a refused rewrite left in `again` is dropped.
  if (rewrite && rewrite(row, from, to, again)) KeepShorter(best, std::move(again));
  return best;
}

std::string ShortestMove(const TerminalCursor& cursor, int row, int column,
                         const CellRewrite& rewrite) {
  if (cursor.known && !cursor.pending_wrap && cursor.row == row && cursor.column == column) {
    return {};
  }
  // A step of one or two cells along the row, rewritten in two bytes at most, is the
  // shortest there is: every other move takes two bytes or more, and a tie keeps it.
  if (cursor.known && !cursor.pending_wrap && cursor.row == row && column > cursor.column &&
      column - cursor.column <= 2 && rewrite) {
    std::string again;
    if (rewrite(row, cursor.column, column, again) && again.size() <= 2) return again;
  }
  std::string best;
  AppendCursorPosition(row, column, best);
  if (!cursor.known) return best;
  if (!cursor.pending_wrap) {
    KeepShorter(best, Vertical(cursor.row, row) + Horizontal(row, cursor.column, column, rewrite));
  }
  // CR also ends a pending wrap, so this route stays open where the relative one is barred.
  // Waiting on row 9, a move to (10, 1) becomes CR LF, 2 bytes against 5 for ESC [ 10 H.
  KeepShorter(best, '\r' + Vertical(cursor.row, row) + Horizontal(row, 1, column, rewrite));
  return best;
}

}  // namespace

void AppendCursorMove(TerminalCursor& cursor, int row, int column, const CellRewrite& rewrite,
                      std::string& out) {
  out += ShortestMove(cursor, row, column, rewrite);
  cursor = TerminalCursor{true, row, column, false};
}

std::size_t CursorMoveLength(const TerminalCursor& cursor, int row, int column,
                             const CellRewrite& rewrite) {
  return ShortestMove(cursor, row, column, rewrite).size();
}

void AppendCursorPosition(int row, int column, std::string& out) {
  sequences::AppendCursorPosition(row, column, out);
}

}  // namespace dornake
