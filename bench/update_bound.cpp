#include "bench/update_bound.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bench/cell_walk.h"
#include "console/render/cursor_moves.h"
#include "e2e/harness/pc_colour.h"

namespace dornake::bench {

namespace {

using e2e::kDefaultColour;
using e2e::kUnknownColour;
using e2e::ScreenCell;
using e2e::ScreenPosition;
using e2e::ScreenSnapshot;

// The backgrounds of the blanks.
std::set<int> BlankBackgrounds(const ScreenSnapshot& screen) {
  std::set<int> backgrounds;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const ScreenCell& cell = screen.At(row, column);
      if (IsBlank(cell)) backgrounds.insert(cell.background);
    }
  }
  return backgrounds;
}

int FirstTextForeground(const ScreenSnapshot& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= screen.columns(); ++column) {
      const ScreenCell& cell = screen.At(row, column);
      if (!IsBlank(cell)) return cell.foreground;
    }
  }
  return kUnknownColour;
}

// Every cell as no terminal shows it, so that each one is drawn.
ScreenSnapshot Unknown(const ScreenSnapshot& like) {
  ScreenSnapshot unknown(like.rows(), like.columns());
  for (int row = 1; row <= like.rows(); ++row) {
    for (int column = 1; column <= like.columns(); ++column) {
      unknown.At(row, column).background = kUnknownColour;
    }
  }
  return unknown;
}

// The shortest insert-character or delete-character: ESC [ @, ESC [ P.
constexpr std::size_t kShortestEdit = 3;
constexpr int kMostShifted = 8;

// What cell `column` of the row shows once its cells from `first` on are shifted right
// (insert) or left (delete) by `count`. The blanks that come in take the current
// background, which the floor takes to be the one `wanted` has there.
const ScreenCell& ShiftedCell(const ScreenSnapshot& shown, const ScreenSnapshot& wanted, int row,
                              int first, int count, bool insert, int column) {
  static const ScreenCell unknown{" ", kUnknownColour, kUnknownColour};
  if (column < first) return shown.At(row, column);
  const int from = insert ? column - count : column + count;
  if (insert ? from >= first : from <= shown.columns()) return shown.At(row, from);
  return IsBlank(wanted.At(row, column)) ? wanted.At(row, column) : unknown;
}

// The shift at the row's first changed cell that leaves the most cells right, if any
// leaves more right than there are now: `shown` with that row shifted.
std::optional<ScreenSnapshot> BestShift(const ScreenSnapshot& shown, const ScreenSnapshot& wanted,
                                        int row) {
  const int columns = wanted.columns();
  int first = 1;
  while (first <= columns && !Differs(shown.At(row, first), wanted.At(row, first))) ++first;
  if (first > columns) return std::nullopt;
  const auto matching = [&](int count, bool insert) {
    int right = 0;
    for (int c = first; c <= columns; ++c) {
      const ScreenCell& cell =
          count == 0 ? shown.At(row, c) : ShiftedCell(shown, wanted, row, first, count, insert, c);
      right += !Differs(cell, wanted.At(row, c));
    }
    return right;
  };
  int best_matching = matching(0, true);
  int best_count = 0;
  bool best_insert = true;
  for (const bool insert : {true, false}) {
    for (int count = 1; count <= kMostShifted && first + count <= columns; ++count) {
      const int right = matching(count, insert);
      if (right > best_matching) {
        best_matching = right;
        best_count = count;
        best_insert = insert;
      }
    }
  }
  if (best_count == 0) return std::nullopt;
  std::vector<ScreenCell> row_after;
  for (int c = 1; c <= columns; ++c) {
    row_after.push_back(ShiftedCell(shown, wanted, row, first, best_count, best_insert, c));
  }
  ScreenSnapshot shifted = shown;
  for (int c = 1; c <= columns; ++c)
    shifted.At(row, c) = row_after[static_cast<std::size_t>(c - 1)];
  return shifted;
}

// `shown` with the blank end of `wanted` erased: from the first changed cell of the end
// of the screen that is all blank in one background. Whether there was one to erase.
bool EraseBlankEnd(ScreenSnapshot& shown, const ScreenSnapshot& wanted) {
  const ScreenCell& last = wanted.At(wanted.rows(), wanted.columns());
  if (!IsBlank(last)) return false;
  int row = wanted.rows();
  int column = wanted.columns();
  std::optional<std::pair<int, int>> first_changed;
  for (;;) {
    const ScreenCell& cell = wanted.At(row, column);
    if (!IsBlank(cell) || cell.background != last.background) break;
    if (Differs(shown.At(row, column), cell)) first_changed = {row, column};
    if (column > 1) {
      --column;
    } else if (row > 1) {
      --row;
      column = wanted.columns();
    } else {
      break;
    }
  }
  // Only an erase that reaches past one row does what an erase of the row can't.
  if (!first_changed || first_changed->first == wanted.rows()) return false;
  // The erase's own row is left to the walk, which counts its move, its colours and the
  // erase of the row (at least a byte): the erase of the screen's end costs no more, and
  // leaves the rows below it right.
  for (int r = first_changed->first + 1; r <= wanted.rows(); ++r) {
    for (int c = 1; c <= wanted.columns(); ++c) shown.At(r, c) = wanted.At(r, c);
  }
  return true;
}

struct Drawn {
  std::size_t bytes;
  std::optional<PenColours> pen;
  std::size_t final_move;
};

Drawn Draw(const ScreenSnapshot& shown, const ScreenSnapshot& wanted, std::optional<PenColours> pen,
           const std::vector<CellWalk::Place>& cursors, std::size_t start_bytes) {
  CellWalk walk(shown, wanted, pen, cursors);
  const std::size_t cells = walk.Cells();
  const std::size_t move =
      wanted.cursor_visible ? walk.FinalMoveTo(wanted.cursor.row, wanted.cursor.column) : 0;
  return Drawn{start_bytes + cells, walk.pen(), move};
}

}  // namespace

std::size_t UpdateLowerBound(const std::optional<e2e::ScreenSnapshot>& before,
                             const ScreenSnapshot& after, BoundParts parts) {
  std::optional<PenColours> pen;
  std::vector<CellWalk::Place> cursor = {{TerminalCursor{}, 0}};
  if (before) {
    pen = PenColours{before->pen_foreground, before->pen_background};
    const ScreenPosition at = before->cursor;
    cursor = {{TerminalCursor{true, at.row, at.column, false}, 0}};
    // In the last column it may be waiting to wrap, which no snapshot tells.
    if (at.column == before->columns()) {
      cursor.push_back({TerminalCursor{true, at.row, at.column, true}, 0});
    }
  }

  std::optional<Drawn> best;
  const auto keep = [&best](Drawn drawn) {
    if (!best || drawn.bytes + drawn.final_move < best->bytes + best->final_move) best = drawn;
  };
  if (before) {
    keep(Draw(*before, after, pen, cursor, 0));
    // The terminal's own editing, each credited at its shortest: shifts of a row's cells
    // (ICH, DCH), row by row where the shift makes the whole cheaper, then an erase from
    // a cell to the end of the screen (ED).
    ScreenSnapshot edited = *before;
    std::size_t edits = 0;
    const auto total = [](const Drawn& drawn) { return drawn.bytes + drawn.final_move; };
    std::size_t least = total(Draw(edited, after, pen, cursor, 0));
    for (int row = 1; row <= after.rows(); ++row) {
      std::optional<ScreenSnapshot> shifted = BestShift(edited, after, row);
      if (!shifted) continue;
      const Drawn drawn = Draw(*shifted, after, pen, cursor, edits + kShortestEdit);
      if (total(drawn) < least) {
        least = total(drawn);
        edited = std::move(*shifted);
        edits += kShortestEdit;
        keep(drawn);
      }
    }
    if (EraseBlankEnd(edited, after)) keep(Draw(edited, after, pen, cursor, edits));
  }
  // An erase of the whole screen in the current background, which needs no colour
  // change first, or in any background that blanks want.
  std::set<int> erase_backgrounds = BlankBackgrounds(after);
  if (pen && pen->background != kUnknownColour) erase_backgrounds.insert(pen->background);
  for (const int background : erase_backgrounds) {
    ScreenSnapshot erased(after.rows(), after.columns());
    erased.Fill(kUnknownColour, background);
    // The foreground of the first text goes in the same change, where one is needed.
    const bool set = !pen || pen->background != background;
    const PenColours erase_pen{set ? FirstTextForeground(after) : pen->foreground, background};
    const std::size_t erase_bytes = ColourChangeBytes(pen, erase_pen) + 4;
    keep(Draw(erased, after, erase_pen, cursor, erase_bytes));
    // Where the end of the screen is blank in another background: erased again from there.
    if (EraseBlankEnd(erased, after)) {
      keep(Draw(erased, after, erase_pen, cursor, erase_bytes));
    }
  }
  if (!best) keep(Draw(Unknown(after), after, pen, cursor, 0));

  std::size_t bytes = best->bytes;
  if (parts.cursor) {
    bytes += best->final_move;
    if (!before || before->cursor_visible != after.cursor_visible) bytes += 6;
    if (after.cursor_visible && (!before || before->cursor_shape != after.cursor_shape ||
                                 before->cursor_blink != after.cursor_blink)) {
      bytes += 5;
    }
    const PenColours own{kDefaultColour, kDefaultColour};
    if (after.pen_foreground == kDefaultColour && after.pen_background == kDefaultColour) {
      bytes += ColourChangeBytes(best->pen, own);
    }
  }
  if (parts.bells)
    bytes += static_cast<std::size_t>(std::max(0, after.bells - (before ? before->bells : 0)));
  return bytes;
}

}  // namespace dornake::bench
