#pragma once

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/model/screen.h"
#include "console/render/shown_cell.h"
#include "console/render/shown_rows.h"
#include "console/render/terminal_state.h"
#include "console/render/terminal_traits.h"

namespace dornake {

struct CellPosition {
  int row;
  int column;
};

inline int RowsShown(const TerminalTraits& traits) {
  return std::clamp(traits.rows, 1, kScreenRows);
}

inline int ColumnsShown(const TerminalTraits& traits) {
  return std::clamp(traits.columns, 1, kScreenColumns);
}

// What erases the whole terminal, ESC [ 2 J or ESC [ H ESC [ J; nothing where it can't be.
std::string_view ScreenEraseSequence(const TerminalTraits& traits);

class CellPainter;

// Draws the stale cells of one row, in whatever way it finds cheapest.
using RowDrawer = void (*)(CellPainter& painter, int row, std::string& out);

// Draws a Screen over one TerminalState, recording in it what each byte does. A cell is
// current where the terminal shows it as the screen has it, stale where it does not.
class CellPainter {
 public:
  // `maybe_stale`: the rows whose cells may differ from the screen's; every other row is
  // current as it is.
  CellPainter(TerminalState& terminal, const Screen& screen, const ShownCells& wanted,
              const TerminalTraits& traits, RowSet maybe_stale = kAllRows);

  // The whole terminal erased, in `colours` where it erases in the background colour;
  // elsewhere what it erases to is not known, and every cell is drawn after.
  void EraseScreen(std::optional<ColourPair> colours, std::string& out);
  // Every stale cell drawn, row by row, each row by `draw_row`.
  void DrawCells(RowDrawer draw_row, std::string& out);
  // The rows that may still differ from the screen's after drawing, byte for byte.
  RowSet maybe_stale() const { return maybe_stale_; }
  // The stale cells of a row from `from` on, each written or erased.
  void DrawRow(int row, int from, std::string& out);
  // The cursor to the screen's cursor cell; one waiting beyond the last column on a
  // terminal of 80 shows on it, so it is left there unless `exact`.
  void PlaceCursor(bool exact, std::string& out);
  // Cursor to the cell, the colours left as they are; rewriting current cells may be the move.
  void MoveTo(int row, int column, std::string& out);

  // The cell of a cursor that will be shown: it must be exactly as the screen has it.
  void ExactAt(CellPosition cell) { exact_ = cell; }
  CellPosition CursorCell() const;
  // How many cells of rows shown an erase in `colours` would leave to be drawn.
  int CellsAfterErase(ColourPair colours) const;

  const TerminalTraits& traits() const { return traits_; }
  const TerminalState& terminal() const { return terminal_; }
  int columns() const { return columns_; }
  const Cell& Wanted(int row, int column) const { return wanted_[Screen::Index(row, column)]; }
  const Cell& ShownAt(int row, int column) const {
    return terminal_.cells[Screen::Index(row, column)];
  }
  void SetShown(int row, int column, const Cell& cell) {
    Cell& shown = terminal_.cells[Screen::Index(row, column)];
    if (journal_) journal_->push_back({Screen::Index(row, column), shown});
    shown = cell;
    maybe_stale_ |= RowBit(row);
  }
  // The cells of `row` from `column` on set to `cells`, as SetShown sets each.
  void SetShownRun(int row, int column, std::span<const Cell> cells) {
    const std::size_t first = Screen::Index(row, column);
    if (journal_) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        journal_->push_back({first + i, terminal_.cells[first + i]});
      }
    }
    std::copy(cells.begin(), cells.end(),
              terminal_.cells.begin() + static_cast<std::ptrdiff_t>(first));
    maybe_stale_ |= RowBit(row);
  }
  // Where a cell was set, and what it held before.
  struct JournalEntry {
    std::size_t index;
    Cell before;
  };
  // While set, every cell set is recorded there first, for a trial to be undone.
  void Journal(std::vector<JournalEntry>* journal) { journal_ = journal; }
  // The terminal's cells set back as `journal` found them.
  void Undo(const std::vector<JournalEntry>& journal);
  void SetCursorAndColours(const TerminalCursor& cursor, std::optional<ColourPair> colours) {
    terminal_.cursor = cursor;
    terminal_.colours = colours;
  }
  // The terminal already shows the cell as the screen has it. Under a cursor that is
  // shown a blank's foreground can be seen (many terminals draw the cursor in it).
  bool IsCurrent(int row, int column) const { return CurrentAs(row, column, ShownAt(row, column)); }
  // The column of `row` whose cell must be exactly as wanted (IsCurrent), else 0.
  int ExactColumn(int row) const { return exact_ && exact_->row == row ? exact_->column : 0; }
  bool RowIsCurrent(int row) const {
    if ((maybe_stale_ & RowBit(row)) == 0) return true;
    const std::size_t first = Screen::Index(row, 1);
    return SameCells(&terminal_.cells[first], &wanted_[first], static_cast<std::size_t>(columns_));
  }
  int FirstStale(int row) const;
  int LastStale(int row, int first) const;
  // The first stale cell from (row, column) on in reading order, else the cursor's cell.
  CellPosition NextStale(int row, int column) const;

 private:
  // Whether the screen wants the cell as `shown` is.
  bool CurrentAs(int row, int column, const Cell& shown) const {
    return IsExact(row, column) ? shown == Wanted(row, column)
                                : LooksSame(shown, Wanted(row, column));
  }
  bool IsExact(int row, int column) const {
    return exact_ && exact_->row == row && exact_->column == column;
  }
  void GoTo(int row, int column, ColourPair colours, std::string& out);
  void Put(int row, int column, const Cell& cell, std::string& out);
  // Whether (row, column) is the terminal's last cell and writing it would scroll.
  bool ScrollsWhenWritten(int row, int column) const {
    return traits_.WrapsAtOnce() && row == traits_.height && column == traits_.width;
  }
  // A blank that EL gives, in the current colours set to its own.
  bool ErasableBlank(const Cell& cell) const;
  // Whether a terminal that scrolls from its last cell has no way to write it.
  bool LastCellUnwritable(int row, int column, const Cell& cell) const;
  void PutLastCell(int row, int column, const Cell& cell, std::string& out);
  bool RewriteCurrent(std::optional<ColourPair> colours, int row, int from, int to,
                      std::string& out) const;
  // Rewriting current cells in `colours` as a cursor move, for AppendCursorMove.
  struct CurrentRewrite {
    const CellPainter* painter;
    std::optional<ColourPair> colours;
    bool operator()(int row, int from, int to, std::string& out) const {
      return painter->RewriteCurrent(colours, row, from, to, out);
    }
  };
  CurrentRewrite RewriteIn(std::optional<ColourPair> colours) const { return {this, colours}; }
  // The first row from `row` on that may be stale, or past the rows shown.
  int NextMaybeStale(int row) const {
    const RowSet rest = row > rows_ ? 0 : maybe_stale_ >> (row - 1);
    return rest == 0 ? rows_ + 1 : row + std::countr_zero(rest);
  }
  // The first column from `column` on whose cell differs byte for byte, or past `last`.
  int NextDiffering(int row, int column, int last) const;
  bool BeyondTakes(const Cell& blank, bool rows_too) const;
  bool EraseToScreenEndPays(int row, const Cell& blank) const;
  int BlankRun(int row, int column, std::string& out);
  bool EraseBlanks(int row, int column, int last_stale, int last_blank, const Cell& blank,
                   std::string& out);

  TerminalState& terminal_;
  const Screen& screen_;
  const ShownCells& wanted_;
  const TerminalTraits& traits_;
  const int rows_;
  const int columns_;
  std::optional<CellPosition> exact_;
  RowSet maybe_stale_;
  std::vector<JournalEntry>* journal_ = nullptr;
};

}  // namespace dornake
