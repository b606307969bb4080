#include "console/render/cursor_moves.h"

namespace dornake {

namespace {

// CUU, CUD, CUF, CUB: ESC [ n A/B/C/D, the count left out for 1.
std::string Relative(int count, char final) {
  std::string move = "\x1b[";
  if (count != 1) move += std::to_string(count);
  move += final;
  return move;
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

std::string Vertical(int from, int to) {
  if (to == from) return {};
  if (to < from) return Relative(from - to, 'A');
  std::string best(static_cast<std::size_t>(to - from), '\n');
  KeepShorter(best, Relative(to - from, 'B'));
  return best;
}

std::string Horizontal(int row, int from, int to, const CellRewrite& rewrite) {
  if (to == from) return {};
  if (to < from) {
    std::string best(static_cast<std::size_t>(from - to), '\b');
    KeepShorter(best, Relative(from - to, 'D'));
    return best;
  }
  std::string best = Relative(to - from, 'C');
  std::string again;
  if (rewrite && rewrite(row, from, to, again)) KeepShorter(best, std::move(again));
  return best;
}

std::string ShortestMove(const TerminalCursor& cursor, int row, int column,
                         const CellRewrite& rewrite) {
  if (cursor.known && !cursor.pending_wrap && cursor.row == row && cursor.column == column) {
    return {};
  }
  std::string best;
  AppendCursorPosition(row, column, best);
  if (!cursor.known) return best;
  if (!cursor.pending_wrap) {
    KeepShorter(best, Vertical(cursor.row, row) + Horizontal(row, cursor.column, column, rewrite));
  }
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
  out += "\x1b[";
  if (row != 1) out += std::to_string(row);
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
}

}  // namespace dornake
