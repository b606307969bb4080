#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/model/screen.h"
#include "console/render/shown_cell.h"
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

// Draws a Screen over one TerminalState, recording in it what each byte does. A cell is
// current where the terminal shows it as the screen has it, stale where it does not.
class CellPainter {
 public:
  CellPainter(TerminalState& terminal, const Screen& screen, const ShownCells& wanted,
              const TerminalTraits& traits);

  // A painter of the same screen over another state, with the same exact cell.
  CellPainter Over(TerminalState& terminal) const;
  // The terminal's state becomes `state`: a trial on a copy was the one taken.
  void Adopt(TerminalState&& state) { terminal_ = std::move(state); }

  // The whole terminal erased, in `colours` where it erases in the background colour;
  // elsewhere what it erases to is not known, and every cell is drawn after.
  void EraseScreen(std::optional<ColourPair> colours, std::string& out);
  // Every stale cell drawn, row by row.
  void DrawCells(std::string& out);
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
    terminal_.cells[Screen::Index(row, column)] = cell;
  }
  // The terminal already shows the cell as the screen has it. Under a cursor that is
  // shown a blank's foreground can be seen (many terminals draw the cursor in it).
  bool IsCurrent(int row, int column) const { return CurrentAs(row, column, ShownAt(row, column)); }
  bool RowIsCurrent(int row) const;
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
  CellRewrite RewriteIn(std::optional<ColourPair> colours) const;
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
};

}  // namespace dornake
