#include "bench/update_bound.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "console/cursor_moves.h"
#include "e2e/harness/pc_colour.h"

namespace dornake::bench {

namespace {

using e2e::kDefaultColour;
using e2e::kUnknownColour;
using e2e::ScreenCell;
using e2e::ScreenPosition;
using e2e::ScreenSnapshot;

bool IsBlank(const ScreenCell& cell) {
  return cell.text == " " || cell.text.empty();
}

// Whether the terminal shows the two cells differently.
bool Differs(const ScreenCell& shown, const ScreenCell& wanted) {
  if (IsBlank(shown) != IsBlank(wanted)) return true;
  if (shown.background != wanted.background) return true;
  return !IsBlank(wanted) && (shown.text != wanted.text || shown.foreground != wanted.foreground);
}

std::size_t Digits(int value) {
  return std::to_string(value).size();
}

std::size_t ForegroundParameter(int colour) {
  return colour == kDefaultColour || colour < 16 ? 2 : 3;
}

std::size_t BackgroundParameter(int colour) {
  return colour == kDefaultColour || colour < 8 ? 2 : 3;
}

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

// One pass over the cells that differ, counting what the cheapest drawing of them sends.
// Where two ways of drawing leave the cursor in different cells, both are kept, each
// with what it cost more than the cheaper way, and the next move takes the best of them.
class Walk {
 public:
  struct Place {
    TerminalCursor cursor;
    std::size_t extra = 0;  // bytes beyond the walk's count, had the cursor gone there
  };

  Walk(const ScreenSnapshot& shown, const ScreenSnapshot& wanted, std::optional<PenColours> pen,
       std::vector<Place> places)
      : shown_(&shown), wanted_(&wanted), pen_(pen), places_(std::move(places)) {}

  std::size_t Cells() {
    for (int row = 1; row <= wanted_->rows(); ++row) {
      in_run_ = false;
      RowFrom(row, 1);
    }
    return bytes_;
  }

  // The shortest move to the cell, from wherever the cursor may stand; the cursor is
  // then there.
  std::size_t MoveTo(int row, int column) {
    std::optional<std::size_t> move;
    const CellRewrite rewrite = Rewrite(row, column);
    for (const Place& place : places_) {
      std::size_t length = place.extra + CursorMoveLength(place.cursor, row, column, rewrite);
      // Waiting to wrap: the cells before the target, written again, take it there.
      std::string again;
      if (place.cursor.pending_wrap && place.cursor.row == row - 1 &&
          (column == 1 || rewrite(row, 1, column, again))) {
        length = std::min(length, place.extra + again.size());
      }
      if (!move || length < *move) move = length;
    }
    PutCursor(row, column);
    return *move;
  }

  // The move that leaves the cursor shown on (row, column): none when it stands there,
  // waiting to wrap included, since the terminal shows it on that cell then.
  std::size_t FinalMoveTo(int row, int column) {
    at_row_ = wanted_->rows() + 1;
    std::optional<std::size_t> there;
    for (const Place& place : places_) {
      const TerminalCursor& cursor = place.cursor;
      if (cursor.known && cursor.row == row && cursor.column == column) {
        there = std::min(there.value_or(place.extra), place.extra);
      }
    }
    const std::size_t move = MoveTo(row, column);
    return there ? std::min(*there, move) : move;
  }

  const std::optional<PenColours>& pen() const { return pen_; }

 private:
  // The cells of `row` from `column` on.
  void RowFrom(int row, int column) {
    for (int c = column; c <= wanted_->columns(); ++c) {
      at_row_ = row;
      at_column_ = c;
      const ScreenCell& cell = wanted_->At(row, c);
      if (!Differs(shown_->At(row, c), cell)) {
        FlushBlanks(false);
        in_run_ = false;
        continue;
      }
      if (IsBlank(cell) && blanks_ == 0) {
        c = BlankSpan(row, c, cell.background);
        continue;
      }
      Start(row, c);
      if (IsBlank(cell)) {
        AddBlank(cell.background);
      } else {
        FlushBlanks(true, cell.foreground);
        SetPen(PenColours{cell.foreground, cell.background});
        bytes_ += cell.text.size();
      }
      Advance(row, c);
    }
    FlushBlanks(false);
  }

  // From a cell to be blanked, the cells that are to be blank in the same background
  // and the last of them that changes: drawn one by one, or erased by one ECH (EL when
  // they reach the row's end) that may cover cells that do not change. Gives the last
  // changing cell's column.
  int BlankSpan(int row, int column, int background) {
    int end = column;
    int last = column;
    for (; end <= wanted_->columns(); ++end) {
      const ScreenCell& cell = wanted_->At(row, end);
      if (!IsBlank(cell) || cell.background != background) break;
      if (Differs(shown_->At(row, end), cell)) last = end;
    }
    Walk drawn = *this;
    for (int c = column; c <= last; ++c) {
      drawn.at_row_ = row;
      drawn.at_column_ = c;
      if (!Differs(shown_->At(row, c), wanted_->At(row, c))) {
        drawn.FlushBlanks(false);
        drawn.in_run_ = false;
        continue;
      }
      drawn.Start(row, c);
      drawn.AddBlank(background);
      drawn.Advance(row, c);
    }
    drawn.FlushBlanks(false);

    // The erase may begin on any cell before the first that changes, where those are to
    // be blank in the same background too: wherever the cursor gets to cheapest.
    int begin = column;
    if (!in_run_) {
      while (begin > 1 && IsBlank(wanted_->At(row, begin - 1)) &&
             wanted_->At(row, begin - 1).background == background) {
        --begin;
      }
    }
    std::vector<Place> starts;
    std::optional<std::size_t> least;
    for (int from = begin; from <= column; ++from) {
      Walk moved = *this;
      moved.Start(row, from);
      const int count = last - from + 1;
      const std::size_t erase = end > wanted_->columns() ? 3 : (count == 1 ? 3 : 3 + Digits(count));
      const std::size_t cost = moved.bytes_ - bytes_ + erase;
      starts.push_back({TerminalCursor{true, row, from, false}, cost});
      if (!least || cost < *least) least = cost;
    }
    for (Place& start : starts) start.extra -= *least;
    in_run_ = true;
    if (!pen_ || pen_->background != background) {
      SetPen(PenColours{NextTextForeground(row, last + 1), background});
    }
    bytes_ += *least;
    places_ = std::move(starts);
    in_run_ = false;
    Merge(drawn);
    return last;
  }

  // Moves to a cell that begins a run.
  void Start(int row, int column) {
    if (in_run_) return;
    in_run_ = true;
    bytes_ += MoveTo(row, column);
  }

  // Keeps the cheaper of two ways through the same cells, and where each left the cursor.
  void Merge(const Walk& other) {
    const std::size_t least = std::min(bytes_, other.bytes_);
    for (Place& place : places_) place.extra += bytes_ - least;
    for (Place place : other.places_) {
      place.extra += other.bytes_ - least;
      places_.push_back(place);
    }
    if (other.bytes_ < bytes_) pen_ = other.pen_;
    bytes_ = least;
  }

  // The cursor on (row, column), and nowhere else.
  void PutCursor(int row, int column, bool pending_wrap = false) {
    places_ = {{TerminalCursor{true, row, column, pending_wrap}, 0}};
  }

  void SetPen(PenColours to) {
    if (pen_ && to.foreground == kUnknownColour) to.foreground = pen_->foreground;
    bytes_ += ColourChangeBytes(pen_, to);
    pen_ = to;
  }

  void AddBlank(int background) {
    if (blanks_ > 0 && background != blank_background_) FlushBlanks(true);
    if (blanks_ == 0) {
      blank_start_ = places_.front().cursor;
      blank_background_ = background;
    }
    ++blanks_;
  }

  // Spaces, or one ECH in the current background, whichever is shorter. An erase
  // leaves the cursor where it began: with text after it in the run, a move over the
  // erased cells is added; at the end of a run the next move may start from either cell.
  // The blanks' foreground is free: where their background must be set, the foreground
  // of the text after them goes in the same change.
  void FlushBlanks(bool text_follows, int next_foreground = kUnknownColour) {
    if (blanks_ == 0) return;
    if (!pen_ || pen_->background != blank_background_) {
      if (next_foreground == kUnknownColour) {
        next_foreground = NextTextForeground(at_row_, at_column_);
      }
      SetPen(PenColours{next_foreground, blank_background_});
    }
    const std::size_t spaces = static_cast<std::size_t>(blanks_);
    std::size_t erase = blanks_ == 1 ? 3 : 3 + Digits(blanks_);
    const TerminalCursor end = places_.front().cursor;
    if (BlankToEnd(blank_start_.row, blank_start_.column, blank_background_)) {
      erase = std::min<std::size_t>(erase, 3);
    }
    if (text_follows) {
      erase += CursorMoveLength(blank_start_, end.row, end.column, nullptr);
      bytes_ += std::min(spaces, erase);
    } else if (erase < spaces) {
      bytes_ += erase;
      places_ = {{blank_start_, 0}, {end, spaces - erase}};
    } else {
      bytes_ += spaces;
    }
    blanks_ = 0;
  }

  // The foreground of the next text to be drawn from (row, column) on, if any.
  int NextTextForeground(int row, int column) const {
    for (; row <= wanted_->rows(); ++row, column = 1) {
      for (; column <= wanted_->columns(); ++column) {
        const ScreenCell& cell = wanted_->At(row, column);
        if (!IsBlank(cell) && Differs(shown_->At(row, column), cell)) return cell.foreground;
      }
    }
    return kUnknownColour;
  }

  bool BlankToEnd(int row, int column, int background) const {
    for (int c = column; c <= wanted_->columns(); ++c) {
      const ScreenCell& cell = wanted_->At(row, c);
      if (!IsBlank(cell) || cell.background != background) return false;
    }
    return true;
  }

  void Advance(int row, int column) {
    if (column < wanted_->columns()) {
      PutCursor(row, column + 1);
    } else {
      PutCursor(row, column, true);
    }
  }

  // Whether the walk has drawn the cell already: it is drawn in reading order.
  bool Written(int row, int column) const {
    return row < at_row_ || (row == at_row_ && column < at_column_);
  }

  // Cells that already show what is wanted can be written again instead of moving over
  // them, in the pen's colours or in those of the cell moved to (set before them then).
  CellRewrite Rewrite(int target_row, int target_column) const {
    const ScreenCell& target = wanted_->At(target_row, target_column);
    const std::optional<PenColours> next = PenColours{target.foreground, target.background};
    return [this, next](int row, int from, int to, std::string& out) {
      const auto fits = [&](const std::optional<PenColours>& pen) {
        if (!pen) return false;
        for (int column = from; column < to; ++column) {
          const ScreenCell& cell = wanted_->At(row, column);
          if (!Written(row, column) && Differs(shown_->At(row, column), cell)) return false;
          if (cell.background != pen->background) return false;
          if (!IsBlank(cell) && cell.foreground != pen->foreground) return false;
        }
        return true;
      };
      if (!fits(pen_) && !fits(next)) return false;
      for (int column = from; column < to; ++column) {
        const ScreenCell& cell = wanted_->At(row, column);
        out += IsBlank(cell) ? std::string(" ") : cell.text;
      }
      return true;
    };
  }

  const ScreenSnapshot* shown_;
  const ScreenSnapshot* wanted_;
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

struct Drawn {
  std::size_t bytes;
  std::optional<PenColours> pen;
  std::size_t final_move;
};

Drawn Draw(const ScreenSnapshot& shown, const ScreenSnapshot& wanted, std::optional<PenColours> pen,
           const std::vector<Walk::Place>& cursors, std::size_t start_bytes) {
  Walk walk(shown, wanted, pen, cursors);
  const std::size_t cells = walk.Cells();
  const std::size_t move =
      wanted.cursor_visible ? walk.FinalMoveTo(wanted.cursor.row, wanted.cursor.column) : 0;
  return Drawn{start_bytes + cells, walk.pen(), move};
}

}  // namespace

std::size_t ColourChangeBytes(std::optional<PenColours> from, PenColours to) {
  if (from && *from == to) return 0;
  std::size_t explicit_bytes = 3;
  int explicit_count = 0;
  const bool foreground =
      to.foreground != kUnknownColour && (!from || from->foreground != to.foreground);
  const bool background =
      to.background != kUnknownColour && (!from || from->background != to.background);
  if (foreground) {
    explicit_bytes += ForegroundParameter(to.foreground);
    ++explicit_count;
  }
  if (background) {
    explicit_bytes += BackgroundParameter(to.background);
    ++explicit_count;
  }
  if (explicit_count == 0) return 0;
  explicit_bytes += static_cast<std::size_t>(explicit_count - 1);
  // A reset (an empty first parameter) gives both default colours at once.
  std::size_t reset_bytes = 3;
  if (to.foreground != kDefaultColour && to.foreground != kUnknownColour) {
    reset_bytes += 1 + ForegroundParameter(to.foreground);
  }
  if (to.background != kDefaultColour && to.background != kUnknownColour) {
    reset_bytes += 1 + BackgroundParameter(to.background);
  }
  return std::min(explicit_bytes, reset_bytes);
}

std::size_t UpdateLowerBound(const std::optional<e2e::ScreenSnapshot>& before,
                             const ScreenSnapshot& after, BoundParts parts) {
  std::optional<PenColours> pen;
  std::vector<Walk::Place> cursor = {{TerminalCursor{}, 0}};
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
  if (before) keep(Draw(*before, after, pen, cursor, 0));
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
    keep(Draw(erased, after, erase_pen, cursor, ColourChangeBytes(pen, erase_pen) + 4));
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
