#include "console/render/row_shifts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

// An insert or delete shifts cells by this many at the most: a Tab's spaces.
constexpr int kMostShifted = 8;
// A row whose stale cells span no more than this is drawn over: a shift and the cells
// it leaves stale would cost as much.
constexpr int kShortestShiftedSpan = 5;

// A shift of the cells of a row from a column on, to the terminal's right margin:
// insert-character (right) or delete-character (left).
struct Shift {
  bool insert;
  int count;
  std::size_t at_least = 0;  // the fewest bytes the row costs drawn after it
};

// A cell that an insert blanks: in the current colours where the terminal erases in the
// background colour.
Cell ErasedCell(const CellPainter& painter) {
  const TerminalState& terminal = painter.terminal();
  if (painter.traits().background_erase && terminal.colours) return Cell{' ', *terminal.colours};
  return TerminalState::kUnknownCell;
}

struct ShiftedCounts {
  int current = 0;
  std::size_t written = 0;
};

// The cells of one row as a shift would leave them, from what the terminal shows now.
class ShiftedRow {
 public:
  ShiftedRow(const CellPainter& painter, int row)
      : shown_(&painter.ShownAt(row, 1)),
        columns_(painter.columns()),
        width_(painter.traits().width),
        trusted_(painter.traits().delete_fill_trusted),
        erased_(ErasedCell(painter)) {
    if (width_ > kScreenColumns && painter.terminal().beyond) {
      beyond_ = Cell{' ', *painter.terminal().beyond};
    }
  }

  // What the cells from `first` on show after `shift` at `first`, into `after`.
  void Shifted(int first, Shift shift, Cell* after) const {
    const int moved = columns_ - first + 1 - shift.count;
    if (shift.insert) {
      std::fill_n(after, shift.count, erased_);
      std::copy_n(&Shown(first), moved, after + shift.count);
      return;
    }
    std::copy_n(&Shown(first + shift.count), moved, after);
    for (int column = columns_ - shift.count + 1; column <= columns_; ++column) {
      after[column - first] = BroughtIn(column, shift.count);
    }
  }

  // Of the cells from `first` on, how many `shift` leaves looking as `wanted` (the row's
  // cells from column 1) has them, and how many it leaves to be written with a character
  // other than a blank, up to `last_written`.
  ShiftedCounts Counts(int first, Shift shift, const Cell* wanted, int last_written) const {
    ShiftedCounts counts;
    const auto count = [&](int column, bool current) {
      counts.current += current;
      counts.written +=
          !current && wanted[column - 1].character != ' ' && column <= last_written;
    };
    // Columns [from, to) showing the cells from `source` on, or what the shift fills in.
    const auto moved = [&](int from, int to, const Cell* source) {
      for (int column = from; column < to; ++column) {
        count(column, LooksSame(source[column - from], wanted[column - 1]));
      }
    };
    const auto filled = [&](int from, int to) {
      for (int column = from; column < to; ++column) {
        count(column, LooksSame(Filler(shift, column), wanted[column - 1]));
      }
    };
    if (shift.insert) {
      filled(first, first + shift.count);
      moved(first + shift.count, columns_ + 1, &Shown(first));
    } else {
      moved(first, columns_ - shift.count + 1, &Shown(first + shift.count));
      filled(columns_ - shift.count + 1, columns_ + 1);
    }
    return counts;
  }

 private:
  const Cell& Shown(int column) const { return shown_[column - 1]; }
  // What fills the cells a shift leaves: blanks an insert makes, or what a delete brings in.
  Cell Filler(Shift shift, int column) const {
    return shift.insert ? erased_ : BroughtIn(column, shift.count);
  }
  // What a delete of `count` brings in at the margin to `column`: on a wider terminal, what
  // lies beyond the screen. Freed at the terminal's own margin, qterminal fills cells in
  // its default colours although it erases in the background colour: those are unknown
  // until the terminal has shown that it fills them right.
  Cell BroughtIn(int column, int count) const {
    if (beyond_ && (trusted_ || column + count <= width_)) return *beyond_;
    return trusted_ ? erased_ : TerminalState::kUnknownCell;
  }

  const Cell* shown_;
  int columns_;
  int width_;
  bool trusted_;
  Cell erased_;
  std::optional<Cell> beyond_;  // on a terminal wider than the screen
};

// The last column whose stale cell is written to draw it: a terminal that scrolls from its
// last cell may leave that one as it is.
int LastWritten(const CellPainter& painter, int row) {
  const TerminalTraits& traits = painter.traits();
  return traits.WrapsAtOnce() && row == traits.height && painter.columns() == traits.width
             ? painter.columns() - 1
             : painter.columns();
}

// On a terminal wider than the screen whose delete may fill wrongly, the cells a delete
// frees at its margin, beyond column 80, are put right by an erase to the end of the row
// from the first of the blanks that end the row (the rest beyond's colours): that column,
// or none.
std::optional<int> MarginEraseColumn(const CellPainter& painter, int row, int first) {
  const Cell beyond{' ', *painter.terminal().beyond};
  if (!painter.traits().erase_line || !painter.traits().background_erase) return std::nullopt;
  int column = painter.columns();
  if (!LooksSame(painter.Wanted(row, column), beyond)) return std::nullopt;
  while (column > first && LooksSame(painter.Wanted(row, column - 1), beyond)) --column;
  return column;
}

// On a terminal wider than the screen, an insert pushes the last cells past column 80,
// where they must look as the rest beyond does; a delete brings in cells from beyond
// and blanks in the current colours at the margin, which must look as it does too.
bool ShiftKeepsBeyond(const CellPainter& painter, int row, Shift shift) {
  if (painter.traits().width <= kScreenColumns) return true;
  const TerminalState& terminal = painter.terminal();
  const Cell beyond{' ', *terminal.beyond};
  if (!shift.insert) {
    return terminal.colours && LooksSame(Cell{' ', *terminal.colours}, beyond) &&
           (painter.traits().delete_fill_trusted || MarginEraseColumn(painter, row, 1));
  }
  for (int column = painter.columns() - shift.count + 1; column <= painter.columns(); ++column) {
    if (!LooksSame(painter.ShownAt(row, column), beyond)) return false;
  }
  return true;
}

// Whether a shift at `first` can pay at all: the stale cells span more than a few, hold
// text the terminal shows (blanks are as cheap to erase), and the shift leaves what lies
// beyond the screen as it is.
bool ShiftMayPay(const CellPainter& painter, int row, int first) {
  const TerminalTraits& traits = painter.traits();
  if (!traits.insert_characters && !traits.delete_characters) return false;
  const int last = painter.LastStale(row, first);
  if (last - first + 1 <= kShortestShiftedSpan) return false;
  int text = 0;
  for (int column = first; column <= last && text <= kShortestShiftedSpan; ++column) {
    text += painter.ShownAt(row, column).character != ' ';
  }
  if (text <= kShortestShiftedSpan) return false;
  return traits.width <= kScreenColumns || painter.terminal().beyond.has_value();
}

// At most one insert and one delete of each count: held without allocating, since a row
// is weighed on every key.
struct Shifts {
  std::array<Shift, 2 * kMostShifted> each;
  std::size_t size = 0;
  std::size_t unshifted_at_least = 0;  // the fewest bytes of the row drawn as it is
  void push_back(const Shift& shift) { each[size++] = shift; }
  bool empty() const { return size == 0; }
  const Shift& operator[](std::size_t i) const { return each[i]; }
};

// The shifts at `first` that would leave more cells of the row current than they cost,
// and that the terminal can make without changing what lies beyond the screen.
Shifts ShiftsWorthTrying(const CellPainter& painter, int row, int first) {
  Shifts shifts;
  if (!ShiftMayPay(painter, row, first)) return shifts;
  const int columns = painter.columns();
  const int last_written = LastWritten(painter, row);
  const ShiftedRow shifted(painter, row);
  const Cell* wanted = &painter.Wanted(row, 1);
  // The row as it is: its cells already current, and the stale ones a character is
  // written to, in one pass.
  int current_now = 0;
  const Cell* shown = &painter.ShownAt(row, 1);
  const int exact = painter.ExactColumn(row);
  for (int column = first; column <= columns; ++column) {
    const Cell& cell = wanted[column - 1];
    const bool current =  // IsCurrent
        column == exact ? shown[column - 1] == cell : LooksSame(shown[column - 1], cell);
    current_now += current;
    shifts.unshifted_at_least += !current && column <= last_written && cell.character != ' ';
  }
  for (const bool insert : {true, false}) {
    if (!(insert ? painter.traits().insert_characters : painter.traits().delete_characters))
      continue;
    for (int count = 1; count <= kMostShifted && first + count <= columns; ++count) {
      Shift shift{insert, count};
      // The cell at `first` must land right, or the one brought to it.
      const bool lands =
          insert ? LooksSame(painter.ShownAt(row, first), painter.Wanted(row, first + count))
                 : LooksSame(painter.ShownAt(row, first + count), painter.Wanted(row, first));
      if (!lands || !ShiftKeepsBeyond(painter, row, shift)) continue;
      const ShiftedCounts after = shifted.Counts(first, shift, wanted, last_written);
      const int current_after = after.current;
      const std::size_t written = after.written;
      shift.at_least =
          (insert ? sequences::InsertCharacters(count) : sequences::DeleteCharacters(count))
              .size() +
          written;
      if (current_after > current_now + 3) shifts.push_back(shift);
    }
  }
  return shifts;
}

void ApplyShift(CellPainter& painter, int row, int first, Shift shift, std::string& out) {
  painter.MoveTo(row, first, out);
  out += shift.insert ? sequences::InsertCharacters(shift.count)
                      : sequences::DeleteCharacters(shift.count);
  const ShiftedRow shifted(painter, row);
  const int count = painter.columns() - first + 1;
  static thread_local std::array<Cell, kScreenColumns> after;  // not made anew for each shift
  shifted.Shifted(first, shift, after.data());
  painter.SetShownRun(row, first,
                      std::span<const Cell>(after.data(), static_cast<std::size_t>(count)));
  if (shift.insert || painter.traits().width <= kScreenColumns ||
      painter.traits().delete_fill_trusted) {
    return;
  }
  const int from = *MarginEraseColumn(painter, row, first);
  painter.MoveTo(row, from, out);
  out += sequences::kEraseToRowEnd;
  for (int column = from; column <= painter.columns(); ++column) {
    painter.SetShown(row, column, Cell{' ', *painter.terminal().colours});
  }
}

}  // namespace

// The row drawn as it is and after each shift worth trying, each on the state itself with
// its cells journalled and undone, and the cheapest kept: the row as it is on a tie, else
// the shift found first. The ways are drawn by their fewest bytes, least first, and one is
// drawn only where those could beat the cheapest so far; the last way drawn, when it is
// the cheapest, stays.
void DrawRowCheapest(CellPainter& painter, int row, std::string& out) {
  const int first = painter.FirstStale(row);
  const Shifts shifts = ShiftsWorthTrying(painter, row, first);
  if (shifts.empty()) {
    painter.DrawRow(row, first, out);
    return;
  }
  constexpr int kUnshifted = -1;  // before every shift on a tie
  // The shifts by their fewest bytes, in the order found on a tie (an insertion sort).
  std::array<int, 2 * kMostShifted + 1> order;
  const std::span<int> ways(order.data(), shifts.size + 1);
  for (std::size_t i = 0; i < shifts.size; ++i) {
    std::size_t at = i;
    for (; at > 0 && shifts[i].at_least <
                         shifts[static_cast<std::size_t>(ways[at - 1])].at_least;
         --at) {
      ways[at] = ways[at - 1];
    }
    ways[at] = static_cast<int>(i);
  }
  ways[shifts.size] = kUnshifted;

  const TerminalCursor cursor = painter.terminal().cursor;
  const std::optional<ColourPair> colours = painter.terminal().colours;
  // Kept from one row to the next, emptied: a row is weighed on every key.
  static thread_local std::vector<CellPainter::JournalEntry> journal;
  journal.clear();
  journal.reserve(2 * kScreenColumns);
  const auto draw = [&](int way, std::string& bytes) {
    if (way != kUnshifted)
      ApplyShift(painter, row, first, shifts[static_cast<std::size_t>(way)], bytes);
    painter.DrawRow(row, first, bytes);
  };
  const auto undo = [&] {
    painter.Undo(journal);
    painter.SetCursorAndColours(cursor, colours);
  };
  std::optional<int> best;
  std::size_t best_cost = 0;
  std::string best_bytes;
  const auto beats_best = [&](std::size_t cost, int way) {
    return !best || cost < best_cost || (cost == best_cost && way < *best);
  };
  bool drawn_is_best = false;  // the way the state holds now is the cheapest so far
  for (const int way : ways) {
    const std::size_t at_least =
        way == kUnshifted ? shifts.unshifted_at_least : shifts[static_cast<std::size_t>(way)].at_least;
    if (!beats_best(at_least, way)) continue;
    undo();
    journal.clear();
    painter.Journal(&journal);
    std::string bytes;
    draw(way, bytes);
    painter.Journal(nullptr);
    const CellPosition next = painter.NextStale(row + 1, 1);
    const std::size_t cost =
        bytes.size() + CursorMoveLength(painter.terminal().cursor, next.row, next.column, {});
    drawn_is_best = beats_best(cost, way);
    if (drawn_is_best) {
      best = way;
      best_cost = cost;
      best_bytes = std::move(bytes);
    }
  }
  if (!drawn_is_best) {
    undo();
    best_bytes.clear();
    draw(*best, best_bytes);
  }
  out += best_bytes;
}

}  // namespace dornake
