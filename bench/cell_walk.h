#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/pen_colours.h"
#include "console/render/cursor_moves.h"
#include "e2e/harness/pc_colour.h"
#include "e2e/harness/screen_snapshot.h"

namespace dornake::bench {

inline bool IsBlank(const e2e::ScreenCell& cell) {
  return cell.text == " " || cell.text.empty();
}

// Whether the terminal shows the two cells differently: a blank's foreground cannot be
// seen.
inline bool Differs(const e2e::ScreenCell& shown, const e2e::ScreenCell& wanted) {
  if (IsBlank(shown) != IsBlank(wanted)) return true;
  if (shown.background != wanted.background) return true;
  return !IsBlank(wanted) && (shown.text != wanted.text || shown.foreground != wanted.foreground);
}

// One pass over the cells that differ, counting what the cheapest drawing of them sends.
// Where two ways of drawing leave the cursor in different cells, both are kept, each
// with what it cost more than the cheaper way, and the next move takes the best of them.
class CellWalk {
 public:
  struct Place {
    TerminalCursor cursor;
    std::size_t extra = 0;  // bytes beyond the walk's count, had the cursor gone there
  };

  CellWalk(const e2e::ScreenSnapshot& shown, const e2e::ScreenSnapshot& wanted,
           std::optional<PenColours> pen, std::vector<Place> places)
      : shown_(&shown), wanted_(&wanted), pen_(pen), places_(std::move(places)) {}

  std::size_t Cells();

  // The shortest move to the cell, from wherever the cursor may stand; the cursor is
  // then there.
  std::size_t MoveTo(int row, int column);

  // The move that leaves the cursor shown on (row, column): none when it stands there,
  // waiting to wrap included, since the terminal shows it on that cell then.
  std::size_t FinalMoveTo(int row, int column);

  const std::optional<PenColours>& pen() const { return pen_; }

 private:
  // The cells of `row` from `column` on.
  void RowFrom(int row, int column);

  // From a cell to be blanked, the cells that are to be blank in the same background
  // and the last of them that changes: drawn one by one, or erased by one ECH (EL when
  // they reach the row's end) that may cover cells that do not change. Gives the last
  // changing cell's column.
  int BlankSpan(int row, int column, int background);

  // Moves to a cell that begins a run.
  void Start(int row, int column);

  // Keeps the cheaper of two ways through the same cells, and where each left the cursor.
  void Merge(const CellWalk& other);

  // The cursor on (row, column), and nowhere else.
  void PutCursor(int row, int column, bool pending_wrap = false);

  void SetPen(PenColours to);
  void AddBlank(int background);

  // Spaces, or one ECH in the current background, whichever is shorter. An erase
  // leaves the cursor where it began: with text after it in the run, a move over the
  // erased cells is added; at the end of a run the next move may start from either cell.
  // The blanks' foreground is free: where their background must be set, the foreground
  // of the text after them goes in the same change.
  void FlushBlanks(bool text_follows, int next_foreground = e2e::kUnknownColour);

  // The foreground of the next text to be drawn from (row, column) on, if any.
  int NextTextForeground(int row, int column) const;

  bool BlankToEnd(int row, int column, int background) const;
  void Advance(int row, int column);

  // Whether the walk has drawn the cell already: it is drawn in reading order.
  bool Written(int row, int column) const;

  // Cells that already show what is wanted can be written again instead of moving over
  // them, in the pen's colours or in those of the cell moved to (set before them then).
  std::function<bool(int, int, int, std::string&)> Rewrite(int target_row, int target_column) const;

  const e2e::ScreenSnapshot* shown_;
  const e2e::ScreenSnapshot* wanted_;
  std::optional<PenColours> pen_;
  std::vector<Place> places_;  // the cursor's cell, or the cells it may be in
  bool in_run_ = false;
  int at_row_ = 1;  // the cell being drawn
  int at_column_ = 1;
  std::size_t bytes_ = 0;
  int blanks_ = 0;
  TerminalCursor blank_start_;
  int blank_background_ = 0;
};

}  // namespace dornake::bench
