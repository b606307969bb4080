#include "console/render/row_shifts.h"

#include <array>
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

// One way of drawing the row: its bytes and their cost, and what it leaves.
struct Trial {
  std::string bytes;
  std::size_t cost = 0;
  std::vector<std::pair<std::size_t, Cell>> cells;  // the cells set, as they were left
  TerminalCursor cursor;
  std::optional<ColourPair> colours;
};

// A shift of the cells of a row from a column on, to the terminal's right margin:
// insert-character (right) or delete-character (left).
struct Shift {
  bool insert;
  int count;
};

// A cell that an insert blanks: in the current colours where the terminal erases in the
// background colour.
Cell ErasedCell(const CellPainter& painter) {
  const TerminalState& terminal = painter.terminal();
  if (painter.traits().background_erase && terminal.colours) return Cell{' ', *terminal.colours};
  return TerminalState::kUnknownCell;
}

// What `column` of the row shows after the shift at `first`.
Cell Shifted(const CellPainter& painter, int row, int first, Shift shift, int column) {
  if (column < first) return painter.ShownAt(row, column);
  if (shift.insert) {
    if (column >= first + shift.count) return painter.ShownAt(row, column - shift.count);
    return ErasedCell(painter);
  }
  if (column + shift.count <= painter.columns()) return painter.ShownAt(row, column + shift.count);
  // Freed at the margin: qterminal fills these in its default colours although it erases
  // in the background colour.
  const bool trusted = painter.traits().delete_fill_trusted;
  if (painter.traits().width > kScreenColumns &&
      (trusted || column + shift.count <= painter.traits().width)) {
    return Cell{' ', *painter.terminal().beyond};
  }
  return trusted ? ErasedCell(painter) : TerminalState::kUnknownCell;
}

// On a terminal wider than the screen whose delete may fill wrongly, the cells a delete
// frees at its margin, beyond column 80, are put right by an erase to the end of the row from the first of the blanks
// that end the row (the rest beyond's colours): that column, or none.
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
  for (int column = first; column <= last; ++column) {
    text += painter.ShownAt(row, column).character != ' ';
  }
  if (text <= kShortestShiftedSpan) return false;
  return traits.width <= kScreenColumns || painter.terminal().beyond.has_value();
}

// The shifts at `first` that would leave more cells of the row current than they cost,
// and that the terminal can make without changing what lies beyond the screen.
std::vector<Shift> ShiftsWorthTrying(const CellPainter& painter, int row, int first) {
  std::vector<Shift> shifts;
  if (!ShiftMayPay(painter, row, first)) return shifts;
  const int columns = painter.columns();
  int current_now = 0;
  for (int column = first; column <= columns; ++column)
    current_now += painter.IsCurrent(row, column);
  for (const bool insert : {true, false}) {
    if (!(insert ? painter.traits().insert_characters : painter.traits().delete_characters))
      continue;
    for (int count = 1; count <= kMostShifted && first + count <= columns; ++count) {
      const Shift shift{insert, count};
      // The cell at `first` must land right, or the one brought to it.
      const bool lands =
          insert ? LooksSame(painter.ShownAt(row, first), painter.Wanted(row, first + count))
                 : LooksSame(painter.ShownAt(row, first + count), painter.Wanted(row, first));
      if (!lands || !ShiftKeepsBeyond(painter, row, shift)) continue;
      int current_after = 0;
      for (int column = first; column <= columns; ++column) {
        current_after +=
            LooksSame(Shifted(painter, row, first, shift, column), painter.Wanted(row, column));
      }
      if (current_after > current_now + 3) shifts.push_back(shift);
    }
  }
  return shifts;
}

void ApplyShift(CellPainter& painter, int row, int first, Shift shift, std::string& out) {
  painter.MoveTo(row, first, out);
  out += shift.insert ? sequences::InsertCharacters(shift.count)
                      : sequences::DeleteCharacters(shift.count);
  std::array<Cell, kScreenColumns> after{};
  for (int column = first; column <= painter.columns(); ++column) {
    after[static_cast<std::size_t>(column - 1)] = Shifted(painter, row, first, shift, column);
  }
  for (int column = first; column <= painter.columns(); ++column) {
    painter.SetShown(row, column, after[static_cast<std::size_t>(column - 1)]);
  }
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

void DrawRowCheapest(CellPainter& painter, int row, std::string& out) {
  const int first = painter.FirstStale(row);
  const std::vector<Shift> shifts = ShiftsWorthTrying(painter, row, first);
  if (shifts.empty()) {
    painter.DrawRow(row, first, out);
    return;
  }
  // Each way is drawn on the state itself, its cells journalled and set back after; the
  // cheapest is made again from what it left.
  const TerminalCursor cursor = painter.terminal().cursor;
  const std::optional<ColourPair> colours = painter.terminal().colours;
  std::vector<CellPainter::JournalEntry> journal;
  Trial best;
  const auto weigh = [&](std::optional<Shift> shift) {
    journal.clear();
    painter.Journal(&journal);
    Trial trial;
    if (shift) ApplyShift(painter, row, first, *shift, trial.bytes);
    painter.DrawRow(row, first, trial.bytes);
    painter.Journal(nullptr);
    const CellPosition next = painter.NextStale(row + 1, 1);
    const TerminalState& state = painter.terminal();
    trial.cost = trial.bytes.size() + CursorMoveLength(state.cursor, next.row, next.column, {});
    if (!shift || trial.cost < best.cost) {
      trial.cursor = state.cursor;
      trial.colours = state.colours;
      for (const CellPainter::JournalEntry& entry : journal) {
        trial.cells.emplace_back(entry.index, state.cells[entry.index]);
      }
      best = std::move(trial);
    }
    painter.Undo(journal);
    painter.SetCursorAndColours(cursor, colours);
  };
  weigh(std::nullopt);
  for (const Shift& shift : shifts) weigh(shift);
  for (const auto& [index, cell] : best.cells) {
    const int at = static_cast<int>(index);
    painter.SetShown(at / kScreenColumns + 1, at % kScreenColumns + 1, cell);
  }
  painter.SetCursorAndColours(best.cursor, best.colours);
  out += best.bytes;
}

}  // namespace dornake
