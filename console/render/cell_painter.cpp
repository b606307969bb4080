#include "console/render/cell_painter.h"

#include <algorithm>

#include "console/model/terminal_sequences.h"
#include "console/render/palette.h"
#include "console/render/shown_rows.h"

namespace dornake {

namespace {

// CUP to the farthest cell, "ESC [ 25 ; 80 H": no move is longer.
constexpr std::size_t kLongestMove = 8;

}  // namespace

std::string_view ScreenEraseSequence(const TerminalTraits& traits) {
  switch (traits.screen_erase) {
    case ScreenErase::Whole:
      return sequences::kEraseScreen;
    case ScreenErase::HomeToEnd:
      return sequences::kHomeAndEraseToEnd;
    case ScreenErase::None:
      break;
  }
  return {};
}

CellPainter::CellPainter(TerminalState& terminal, const Screen& screen, const ShownCells& wanted,
                         const TerminalTraits& traits, RowSet maybe_stale)
    : terminal_(terminal),
      screen_(screen),
      wanted_(wanted),
      traits_(traits),
      rows_(RowsShown(traits)),
      columns_(ColumnsShown(traits)),
      maybe_stale_(maybe_stale) {}

void CellPainter::Undo(const std::vector<JournalEntry>& journal) {
  for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry) {
    terminal_.cells[entry->index] = entry->before;
  }
}

void CellPainter::EraseScreen(std::optional<ColourPair> colours, std::string& out) {
  if (colours) {
    AppendColourChange(terminal_.colours, *colours, traits_.colours, out);
    terminal_.colours = colours;
  }
  out += ScreenEraseSequence(traits_);
  if (traits_.screen_erase == ScreenErase::HomeToEnd) terminal_.cursor = TerminalCursor{true, 1, 1};
  terminal_.cells.fill(colours ? Cell{' ', *colours} : TerminalState::kUnknownCell);
  terminal_.beyond = colours;
  maybe_stale_ = kAllRows;
}

void CellPainter::DrawCells(RowDrawer draw_row, std::string& out) {
  for (int row = NextMaybeStale(1); row <= rows_; row = NextMaybeStale(row + 1)) {
    if (RowIsCurrent(row)) continue;
    draw_row(*this, row, out);
    // Cells that look right take the screen's own form (a blank's foreground), so that
    // the next render finds the row equal at once.
    if (RowIsCurrent(row)) continue;
    for (int column = 1; column <= columns_; ++column) {
      if (IsCurrent(row, column)) SetShown(row, column, Wanted(row, column));
    }
  }
  for (int row = NextMaybeStale(1); row <= rows_; row = NextMaybeStale(row + 1)) {
    const std::size_t first = Screen::Index(row, 1);
    if (SameCells(&terminal_.cells[first], &wanted_[first], static_cast<std::size_t>(columns_))) {
      maybe_stale_ &= ~RowBit(row);
    }
  }
}

void CellPainter::DrawRow(int row, int from, std::string& out) {
  for (int column = NextDiffering(row, from, columns_); column <= columns_;
       column = NextDiffering(row, column, columns_)) {
    if (IsCurrent(row, column)) {
      ++column;
      continue;
    }
    const Cell wanted = Wanted(row, column);
    if (LastCellUnwritable(row, column, wanted)) {
      // Left as it is; recorded as drawn, so that it is not tried again.
      SetShown(row, column, wanted);
      ++column;
      continue;
    }
    GoTo(row, column, wanted.colours, out);
    if (traits_.background_erase && wanted.character == ' ' && !Blinks(wanted.colours)) {
      column += BlankRun(row, column, out);
    } else {
      Put(row, column, wanted, out);
      ++column;
    }
  }
}

void CellPainter::PlaceCursor(bool exact, std::string& out) {
  const CellPosition at = CursorCell();
  const TerminalCursor& cursor = terminal_.cursor;
  if (!exact && traits_.width <= kScreenColumns && cursor.known && cursor.pending_wrap &&
      cursor.row == at.row && cursor.column == at.column) {
    return;
  }
  MoveTo(at.row, at.column, out);
}

void CellPainter::MoveTo(int row, int column, std::string& out) {
  AppendCursorMove(terminal_.cursor, row, column, RewriteIn(terminal_.colours), out);
}

CellPosition CellPainter::CursorCell() const {
  return {std::clamp(screen_.cursor_row, 1, rows_), std::clamp(screen_.cursor_column, 1, columns_)};
}

int CellPainter::CellsAfterErase(ColourPair colours) const {
  int count = 0;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      if (!LooksSame(Wanted(row, column), Cell{' ', colours})) ++count;
    }
  }
  return count;
}

int CellPainter::NextDiffering(int row, int column, int last) const {
  if (column > last) return column;
  const std::size_t from = Screen::Index(row, column);
  return column + static_cast<int>(FirstDifference(&terminal_.cells[from], &wanted_[from],
                                                   static_cast<std::size_t>(last - column + 1)));
}

int CellPainter::FirstStale(int row) const {
  int column = NextDiffering(row, 1, columns_ - 1);
  while (column < columns_ && IsCurrent(row, column)) {
    column = NextDiffering(row, column + 1, columns_ - 1);
  }
  return column;
}

int CellPainter::LastStale(int row, int first) const {
  const std::size_t start = Screen::Index(row, 1);
  int column = columns_;
  while (column > first) {
    // Cells equal byte for byte are current: passed over to the last that differs.
    column =
        std::max(first, static_cast<int>(EndOfDifference(&terminal_.cells[start], &wanted_[start],
                                                         static_cast<std::size_t>(column))));
    if (column == first || !IsCurrent(row, column)) break;
    --column;
  }
  return column;
}

CellPosition CellPainter::NextStale(int row, int column) const {
  for (; row <= rows_; ++row, column = 1) {
    if (column == 1) {
      row = NextMaybeStale(row);
      if (row > rows_) break;
      if (RowIsCurrent(row)) continue;
    }
    for (column = NextDiffering(row, column, columns_); column <= columns_;
         column = NextDiffering(row, column + 1, columns_)) {
      if (!IsCurrent(row, column)) return {row, column};
    }
  }
  return CursorCell();
}

// Rewriting cells the terminal already shows right is a cursor move of its own.
bool CellPainter::RewriteCurrent(std::optional<ColourPair> colours, int row, int from, int to,
                                 std::string& out) const {
  if (!colours) return false;
  std::string bytes;
  for (int column = from; column < to; ++column) {
    const Cell& cell = ShownAt(row, column);
    if (!IsCurrent(row, column)) return false;
    if (cell.character == ' ' && !IsExact(row, column)
            ? cell.colours.background != colours->background
            : cell.colours != *colours) {
      return false;
    }
    bytes += ShownGlyph(cell.character, traits_.utf8);
    if (bytes.size() > kLongestMove) return false;
  }
  out += bytes;
  return true;
}

// Cursor to the cell and colours to its pair, in whichever order costs less.
void CellPainter::GoTo(int row, int column, ColourPair colours, std::string& out) {
  if (terminal_.colours == colours) {
    AppendCursorMove(terminal_.cursor, row, column, RewriteIn(colours), out);
    return;
  }
  std::string move_first;
  TerminalCursor after_move_first = terminal_.cursor;
  AppendCursorMove(after_move_first, row, column, RewriteIn(terminal_.colours), move_first);
  AppendColourChange(terminal_.colours, colours, traits_.colours, move_first);

  std::string colours_first;
  TerminalCursor after_colours_first = terminal_.cursor;
  AppendColourChange(terminal_.colours, colours, traits_.colours, colours_first);
  AppendCursorMove(after_colours_first, row, column, RewriteIn(colours), colours_first);

  const bool first_shorter = move_first.size() <= colours_first.size();
  out += first_shorter ? move_first : colours_first;
  terminal_.cursor = first_shorter ? after_move_first : after_colours_first;
  terminal_.colours = colours;
}

// The cursor is on (row, column), in the colours of the cell. After the last column
// shown, where the cursor is depends on the terminal's width and wrap mode: it waits
// there until a CR or an absolute move.
void CellPainter::Put(int row, int column, const Cell& cell, std::string& out) {
  if (ScrollsWhenWritten(row, column)) return PutLastCell(row, column, cell, out);
  out += ShownGlyph(cell.character, traits_.utf8);
  SetShown(row, column, cell);
  if (column < columns_) {
    terminal_.cursor.column = column + 1;
  } else if (traits_.WrapsAtOnce() && column == traits_.width) {
    // On the next row, or waiting after all where the terminal has xenl that its entry
    // does not say: only an absolute move is sure from here.
    terminal_.cursor.known = false;
  } else {
    terminal_.cursor.pending_wrap = true;
  }
}

bool CellPainter::ErasableBlank(const Cell& cell) const {
  return cell.character == ' ' && !Blinks(cell.colours) && traits_.background_erase &&
         traits_.erase_line;
}

bool CellPainter::LastCellUnwritable(int row, int column, const Cell& cell) const {
  return ScrollsWhenWritten(row, column) && !ErasableBlank(cell) &&
         (!traits_.insert_characters || column == 1);
}

// The last cell of a terminal that scrolls when it is written: a blank erased, else the
// character written one cell to the left and pushed into place by an insert, and the
// cell on the left written again after it. The cursor is on the cell, in its colours.
void CellPainter::PutLastCell(int row, int column, const Cell& cell, std::string& out) {
  SetShown(row, column, cell);
  if (LastCellUnwritable(row, column, cell)) return;
  if (ErasableBlank(cell)) {
    out += sequences::kEraseToRowEnd;
    return;
  }
  out += '\b';
  out += ShownGlyph(cell.character, traits_.utf8);
  out += '\b';
  out += sequences::InsertCharacters(1);
  const Cell& left = Wanted(row, column - 1);
  AppendColourChange(terminal_.colours, left.colours, traits_.colours, out);
  terminal_.colours = left.colours;
  out += ShownGlyph(left.character, traits_.utf8);
  SetShown(row, column - 1, left);
  terminal_.cursor = TerminalCursor{true, row, column, false};
}

// Whether what lies beyond the screen is left as it is by an erase in `blank`'s colours
// that reaches there: the terminal ends with the screen, or was erased in them already.
bool CellPainter::BeyondTakes(const Cell& blank, bool rows_too) const {
  const bool beyond = traits_.width > kScreenColumns || (rows_too && traits_.height > kScreenRows);
  return !beyond || (terminal_.beyond && LooksSame(Cell{' ', *terminal_.beyond}, blank));
}

// Whether an erase from the end of `row` on, in `blank`'s colours, to the end of the
// screen is worth sending: every row below is to be blank in them, and one is stale.
bool CellPainter::EraseToScreenEndPays(int row, const Cell& blank) const {
  if (!traits_.erase_to_end || !BeyondTakes(blank, true)) return false;
  bool stale = false;
  for (int r = row + 1; r <= rows_; ++r) {
    for (int column = 1; column <= columns_; ++column) {
      if (!CurrentAs(r, column, blank)) return false;
      stale = stale || !IsCurrent(r, column);
    }
  }
  return stale;
}

// A stale blank cell: the blanks from it either written or erased (ECH, or EL where
// they reach the end of the row), whichever costs less with the move that follows.
// Gives the number of cells done.
int CellPainter::BlankRun(int row, int column, std::string& out) {
  const Cell blank = Wanted(row, column);
  int last_stale = column;
  int last_blank = column;
  for (int c = column; c <= columns_ && CurrentAs(row, c, blank); ++c) {
    last_blank = c;
    if (!IsCurrent(row, c)) last_stale = c;
  }
  if (last_blank == columns_ && EraseToScreenEndPays(row, blank)) {
    out += sequences::kEraseToScreenEnd;
    for (int r = row; r <= rows_; ++r) {
      for (int c = r == row ? column : 1; c <= columns_; ++c) SetShown(r, c, blank);
    }
    return columns_ - column + 1;
  }
  if (!EraseBlanks(row, column, last_stale, last_blank, blank, out)) {
    for (int c = column; c <= last_stale; ++c) Put(row, c, blank, out);
  }
  return last_stale - column + 1;
}

// The blanks of columns `column` to `last_stale` erased, where that costs less than
// writing them; false, with nothing appended, where it does not.
bool CellPainter::EraseBlanks(int row, int column, int last_stale, int last_blank,
                              const Cell& blank, std::string& out) {
  const int count = last_stale - column + 1;
  const bool to_row_end = last_blank == columns_ && traits_.erase_line && BeyondTakes(blank, false);
  std::string erase;
  if (to_row_end) {
    erase = sequences::kEraseToRowEnd;
  } else if (count > 1 && traits_.erase_characters) {
    erase = sequences::EraseCharacters(count);
  }
  if (erase.empty() || erase.size() >= static_cast<std::size_t>(count)) return false;
  const CellPosition next = NextStale(row, last_stale + 1);
  const TerminalCursor after_write{true, row, std::min(last_stale + 1, columns_),
                                   last_stale == columns_};
  const CurrentRewrite rewrite = RewriteIn(blank.colours);
  const std::size_t write_cost = static_cast<std::size_t>(count) +
                                 CursorMoveLength(after_write, next.row, next.column, rewrite);
  const std::size_t erase_cost =
      erase.size() + CursorMoveLength(terminal_.cursor, next.row, next.column, rewrite);
  if (erase_cost >= write_cost) return false;
  out += erase;
  const int erased_to = to_row_end ? columns_ : last_stale;
  for (int c = column; c <= erased_to; ++c) SetShown(row, c, blank);
  return true;
}

}  // namespace dornake
