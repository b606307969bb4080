/*
 * Counts the bytes that the cheapest drawing it finds would send to turn one screen into another,
 * without sending any. Cells goes over the wanted screen row by row and compares each cell with
 * the one shown: text that differs adds a move, a colour change and its characters, while blanks
 * that differ go to BlankSpan, which weighs writing them against one erase. The byte count, the
 * pen and the possible cursor cells carry over from cell to cell, so cells must be taken in
 * reading order. FinalMoveTo belongs after Cells, because it treats the whole screen as drawn.
 */
#include "bench/cell_walk.h"

#include <algorithm>
#include <string>

namespace dornake::bench {

namespace {

using e2e::kUnknownColour;
using e2e::ScreenCell;

std::size_t Digits(int value) {
  return std::to_string(value).size();
}

}  // namespace

// Each row begins outside a run, so its first changed cell goes through MoveTo, which may find a
// move that costs nothing after a row filled to its end.
std::size_t CellWalk::Cells() {
  for (int row = 1; row <= wanted_->rows(); ++row) {
    in_run_ = false;
    RowFrom(row, 1);
  }
  return bytes_;
}

// Needs at least one place to start from. Places compete with their surcharge included: 2 extra
// and a 3-byte move lose to 0 extra and a 4-byte move.
std::size_t CellWalk::MoveTo(int row, int column) {
  std::optional<std::size_t> move;
  const auto rewrite = Rewrite(row, column);
  for (const Place& place : places_) {
    std::size_t length = place.extra + CursorMoveLength(place.cursor, row, column, rewrite);
    // Waiting to wrap: the cells before the target, written again, take it there.
    std::string again;
    // With a wrap pending at the end of row 5, the next character lands on row 6, column 1: that
    // cell needs no move, and column 3 needs just the two cells before it.
    if (place.cursor.pending_wrap && place.cursor.row == row - 1 &&
        (column == 1 || rewrite(row, 1, column, again))) {
      length = std::min(length, place.extra + again.size());
    }
    if (!move || length < *move) move = length;
  }
  PutCursor(row, column);
  return *move;
}

std::size_t CellWalk::FinalMoveTo(int row, int column) {
  // Past the last row, Written holds for every cell, so Rewrite may pass over changed cells too.
  at_row_ = wanted_->rows() + 1;
  std::optional<std::size_t> there;
  for (const Place& place : places_) {
    const TerminalCursor& cursor = place.cursor;
    if (cursor.known && cursor.row == row && cursor.column == column) {
      there = std::min(there.value_or(place.extra), place.extra);
    }
  }
  // Called even when the cursor is there already, because it also settles places_ on this one
  // cell.
  const std::size_t move = MoveTo(row, column);
  return there ? std::min(*there, move) : move;
}

void CellWalk::RowFrom(int row, int column) {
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
      // c becomes the last changing column of the span, and the loop goes on behind it.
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

int CellWalk::BlankSpan(int row, int column, int background) {
  int end = column;
  int last = column;
  for (; end <= wanted_->columns(); ++end) {
    const ScreenCell& cell = wanted_->At(row, end);
    if (!IsBlank(cell) || cell.background != background) break;
    if (Differs(shown_->At(row, end), cell)) last = end;
  }
  // The copy starts from the same count, pen and places, so Merge can compare its total with that
  // of the erase.
  CellWalk drawn = *this;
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
  // Inside a run the cursor already stands on `column`, so only a fresh start looks further left.
  if (!in_run_) {
    while (begin > 1 && IsBlank(wanted_->At(row, begin - 1)) &&
           wanted_->At(row, begin - 1).background == background) {
      --begin;
    }
  }
  std::vector<Place> starts;
  std::optional<std::size_t> least;
  for (int from = begin; from <= column; ++from) {
    CellWalk moved = *this;
    moved.Start(row, from);
    const int count = last - from + 1;
    // ESC [ K and ESC [ X take 3 bytes, and a count above 1 adds its digits: columns 10 to 21 are
    // 12 cells, so 5 bytes. EL fits only where the blanks reach the row's end, or it would wipe
    // other cells.
    const std::size_t erase = end > wanted_->columns() ? 3 : (count == 1 ? 3 : 3 + Digits(count));
    const std::size_t cost = moved.bytes_ - bytes_ + erase;
    starts.push_back({TerminalCursor{true, row, from, false}, cost});
    if (!least || cost < *least) least = cost;
  }
  // Extras are relative to the cheapest start, whose cost goes into bytes_: costs of 7 and 9
  // become 0 and 2.
  for (Place& start : starts) start.extra -= *least;
  in_run_ = true;
  if (!pen_ || pen_->background != background) {
    SetPen(PenColours{NextTextForeground(row, last + 1), background});
  }
  bytes_ += *least;
  places_ = std::move(starts);
  // The erase leaves the cursor where it began, so the next cell drawn needs a move.
  in_run_ = false;
  Merge(drawn);
  return last;
}

void CellWalk::Start(int row, int column) {
  if (in_run_) return;
  in_run_ = true;
  bytes_ += MoveTo(row, column);
}

// With 8 bytes here and 6 in `other`, the count becomes 6, the places here gain 2 and the other's
// gain 0. The pen is that of the cheaper walk; a tie keeps this one's.
void CellWalk::Merge(const CellWalk& other) {
  const std::size_t least = std::min(bytes_, other.bytes_);
  for (Place& place : places_) place.extra += bytes_ - least;
  for (Place place : other.places_) {
    place.extra += other.bytes_ - least;
    places_.push_back(place);
  }
  if (other.bytes_ < bytes_) pen_ = other.pen_;
  bytes_ = least;
}

void CellWalk::PutCursor(int row, int column, bool pending_wrap) {
  places_ = {{TerminalCursor{true, row, column, pending_wrap}, 0}};
}

void CellWalk::SetPen(PenColours to) {
  // An unknown foreground asks for none in particular, so the pen's own stays and only the
  // background can cost bytes.
  if (pen_ && to.foreground == kUnknownColour) to.foreground = pen_->foreground;
  bytes_ += ColourChangeBytes(pen_, to);
  pen_ = to;
}

void CellWalk::AddBlank(int background) {
  if (blanks_ > 0 && background != blank_background_) FlushBlanks(true);
  if (blanks_ == 0) {
    // Within a run places_ holds just the cell set by Start or Advance, so its front is where the
    // blanks begin.
    blank_start_ = places_.front().cursor;
    blank_background_ = background;
  }
  ++blanks_;
}

void CellWalk::FlushBlanks(bool text_follows, int next_foreground) {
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
    erase += CursorMoveLength(blank_start_, end.row, end.column, {});
    bytes_ += std::min(spaces, erase);
  } else if (erase < spaces) {
    bytes_ += erase;
    // Five blanks: the erase takes 4 bytes against 5 spaces, so the start costs nothing more and
    // the cell after the blanks 1 extra. Four blanks tie and are counted as spaces.
    places_ = {{blank_start_, 0}, {end, spaces - erase}};
  } else {
    bytes_ += spaces;
  }
  blanks_ = 0;
}

int CellWalk::NextTextForeground(int row, int column) const {
  for (; row <= wanted_->rows(); ++row, column = 1) {
    for (; column <= wanted_->columns(); ++column) {
      const ScreenCell& cell = wanted_->At(row, column);
      // Text already on the screen is skipped: it will not be drawn, so its colour does not
      // matter.
      if (!IsBlank(cell) && Differs(shown_->At(row, column), cell)) return cell.foreground;
    }
  }
  return kUnknownColour;
}

bool CellWalk::BlankToEnd(int row, int column, int background) const {
  for (int c = column; c <= wanted_->columns(); ++c) {
    const ScreenCell& cell = wanted_->At(row, c);
    if (!IsBlank(cell) || cell.background != background) return false;
  }
  return true;
}

void CellWalk::Advance(int row, int column) {
  if (column < wanted_->columns()) {
    PutCursor(row, column + 1);
  } else {
    PutCursor(row, column, true);
  }
}

bool CellWalk::Written(int row, int column) const {
  return row < at_row_ || (row == at_row_ && column < at_column_);
}

// The function returned reads the walk's pen and position when called, so it must not outlive the
// walk. `to` is exclusive, and `out` grows only when the result is true.
std::function<bool(int, int, int, std::string&)> CellWalk::Rewrite(int target_row,
                                                                   int target_column) const {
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

}  // namespace dornake::bench
