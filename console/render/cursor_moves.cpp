#include "console/render/cursor_moves.h"

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

// The moves are weighed by their lengths and only the shortest is made: making every
// candidate's bytes cost more than the rest of a key's redraw.

// A move along one line: none, `count` single bytes (LF, BS), a counted sequence, or
// current cells written again.
struct Step {
  enum Kind { None, Bytes, Sequence, Rewrite } kind = None;
  int count = 0;
  char byte = 0;   // of Bytes
  char final = 0;  // of Sequence
  std::size_t length = 0;
};

Step Repeated(int count, char byte, char final) {
  // The single bytes on a tie, as they are no longer.
  const std::size_t counted = sequences::CountedLength(count);
  if (static_cast<std::size_t>(count) <= counted) {
    return {Step::Bytes, count, byte, 0, static_cast<std::size_t>(count)};
  }
  return {Step::Sequence, count, 0, final, counted};
}

Step Vertical(int from, int to) {
  if (to == from) return {};
  if (to < from) {
    return {Step::Sequence, from - to, 0, 'A', sequences::CountedLength(from - to)};
  }
  return Repeated(to - from, '\n', 'B');
}

// The rewrite's bytes go to `again` where it is the shorter.
Step Horizontal(int row, int from, int to, const CellRewrite& rewrite, std::string& again) {
  if (to == from) return {};
  if (to < from) return Repeated(from - to, '\b', 'D');
  const Step forward{Step::Sequence, to - from, 0, 'C', sequences::CountedLength(to - from)};
  again.clear();
  if (rewrite && rewrite(row, from, to, again) && again.size() < forward.length) {
    return {Step::Rewrite, 0, 0, 0, again.size()};
  }
  return forward;
}

void Append(const Step& step, const std::string& again, std::string& out) {
  switch (step.kind) {
    case Step::None:
      return;
    case Step::Bytes:
      out.append(static_cast<std::size_t>(step.count), step.byte);
      return;
    case Step::Sequence:
      out += sequences::Counted(step.count, step.final);
      return;
    case Step::Rewrite:
      out += again;
      return;
  }
}

void AppendShortestMove(const TerminalCursor& cursor, int row, int column,
                        const CellRewrite& rewrite, std::string& out) {
  if (cursor.known && !cursor.pending_wrap && cursor.row == row && cursor.column == column) {
    return;
  }
  // A step of one or two cells along the row, rewritten in two bytes at most, is the
  // shortest there is: every other move takes two bytes or more, and a tie keeps it.
  if (cursor.known && !cursor.pending_wrap && cursor.row == row && column > cursor.column &&
      column - cursor.column <= 2 && rewrite) {
    std::string again;
    if (rewrite(row, cursor.column, column, again) && again.size() <= 2) {
      out += again;
      return;
    }
  }
  const std::size_t position = sequences::CursorPositionLength(row, column);
  if (!cursor.known) {
    sequences::AppendCursorPosition(row, column, out);
    return;
  }
  // CUP, then from the cursor, then from the row's start (CR): the first of the shortest.
  const Step vertical = Vertical(cursor.row, row);
  std::size_t best = position;
  bool relative = false;
  Step along;
  std::string again;
  if (!cursor.pending_wrap && vertical.length < best) {
    const Step step = Horizontal(row, cursor.column, column, rewrite, again);
    if (vertical.length + step.length < best) {
      best = vertical.length + step.length;
      relative = true;
      along = step;
    }
  }
  bool from_start = false;
  std::string again_from_start;
  if (1 + vertical.length < best) {
    const Step step = Horizontal(row, 1, column, rewrite, again_from_start);
    if (1 + vertical.length + step.length < best) {
      from_start = true;
      along = step;
    }
  }
  if (!relative && !from_start) {
    sequences::AppendCursorPosition(row, column, out);
    return;
  }
  if (from_start) out += '\r';
  Append(vertical, again, out);
  Append(along, from_start ? again_from_start : again, out);
}

}  // namespace

void AppendCursorMove(TerminalCursor& cursor, int row, int column, const CellRewrite& rewrite,
                      std::string& out) {
  AppendShortestMove(cursor, row, column, rewrite, out);
  cursor = TerminalCursor{true, row, column, false};
}

std::size_t CursorMoveLength(const TerminalCursor& cursor, int row, int column,
                             const CellRewrite& rewrite) {
  std::string move;
  AppendShortestMove(cursor, row, column, rewrite, move);
  return move.size();
}

void AppendCursorPosition(int row, int column, std::string& out) {
  sequences::AppendCursorPosition(row, column, out);
}

}  // namespace dornake
