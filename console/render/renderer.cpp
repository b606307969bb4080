#include "console/render/renderer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "console/render/palette.h"
#include "console/render/shown_cell.h"

namespace dornake {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kHomeAndEraseToEnd = "\x1b[H\x1b[J";
constexpr std::string_view kEraseToRowEnd = "\x1b[K";
constexpr std::string_view kEraseToScreenEnd = "\x1b[J";
// An insert or delete shifts cells by this many at the most: a Tab's spaces.
constexpr int kMostShifted = 8;
// A row whose wrong cells span no more than this is drawn over: a shift and the cells
// it leaves wrong would cost as much.
constexpr int kShortestShiftedSpan = 5;
// CUP to the farthest cell, "ESC [ 25 ; 80 H": no move is longer.
constexpr std::size_t kLongestMove = 8;

int RowsShown(const TerminalTraits& traits) {
  return std::clamp(traits.rows, 1, kScreenRows);
}

int ColumnsShown(const TerminalTraits& traits) {
  return std::clamp(traits.columns, 1, kScreenColumns);
}

std::string_view EraseSequence(const TerminalTraits& traits) {
  switch (traits.screen_erase) {
    case ScreenErase::Whole:
      return kEraseScreen;
    case ScreenErase::HomeToEnd:
      return kHomeAndEraseToEnd;
    case ScreenErase::None:
      break;
  }
  return {};
}

std::string_view ShapeSequence(CursorStyle style, CursorShape shape) {
  const bool underline = shape == CursorShape::Underline;
  switch (style) {
    case CursorStyle::Decscusr:
      return underline ? "\x1b[3 q" : "\x1b[1 q";
    case CursorStyle::LinuxConsole:
      return underline ? "\x1b[?2c" : "\x1b[?4c";
    case CursorStyle::None:
      break;
  }
  return {};
}

struct CellPosition {
  int row;
  int column;
};

// Draws a Screen over one TerminalState, recording in it what each byte does.
class Painter {
 public:
  Painter(TerminalState& terminal, const Screen& screen, const ShownCells& wanted,
          const TerminalTraits& traits)
      : terminal_(terminal),
        screen_(screen),
        wanted_(wanted),
        traits_(traits),
        rows_(RowsShown(traits)),
        columns_(ColumnsShown(traits)) {}

  // The whole terminal erased, in `colours` where it erases in the background colour;
  // elsewhere what it erases to is not known, and every cell is drawn after.
  void EraseScreen(std::optional<ColourPair> colours, std::string& out) {
    if (colours) {
      AppendColourChange(terminal_.colours, *colours, traits_.colours, out);
      terminal_.colours = colours;
    }
    out += EraseSequence(traits_);
    if (traits_.screen_erase == ScreenErase::HomeToEnd)
      terminal_.cursor = TerminalCursor{true, 1, 1};
    terminal_.cells.fill(colours ? Cell{' ', *colours} : TerminalState::kUnknownCell);
    terminal_.beyond = colours;
  }

  void DrawCells(std::string& out) {
    for (int row = 1; row <= rows_; ++row) {
      if (RowShowsRight(row)) continue;
      DrawRowCheapest(row, out);
      // Cells that look right take the screen's own form (a blank's foreground), so
      // that the next render finds the row equal at once.
      if (RowShowsRight(row)) continue;
      for (int column = 1; column <= columns_; ++column) {
        if (ShowsRight(row, column)) Shown(row, column) = Wanted(row, column);
      }
    }
  }

  // A shift of the cells of a row from a column on, to the terminal's right margin:
  // insert-character (right) or delete-character (left).
  struct Shift {
    bool insert;
    int count;
  };

  // Draws the wrong cells of the row, after a shift of its cells where that costs less
  // (with the move to the next wrong cell). The shift is tried on copies of the terminal.
  void DrawRowCheapest(int row, std::string& out) {
    const int first = FirstWrong(row);
    std::vector<Shift> shifts = ShiftsWorthTrying(row, first);
    if (shifts.empty()) {
      DrawRow(row, first, out);
      return;
    }
    TerminalState best_state = terminal_;
    std::string best;
    std::size_t best_cost = 0;
    const auto weigh = [&](std::optional<Shift> shift) {
      TerminalState state = terminal_;
      Painter trial(state, screen_, wanted_, traits_);
      trial.exact_ = exact_;
      std::string bytes;
      if (shift) trial.ApplyShift(row, first, *shift, bytes);
      trial.DrawRow(row, first, bytes);
      const CellPosition next = trial.NextWrong(row + 1, 1);
      const std::size_t cost =
          bytes.size() + CursorMoveLength(state.cursor, next.row, next.column, nullptr);
      if (!shift || cost < best_cost) {
        best_state = std::move(state);
        best = std::move(bytes);
        best_cost = cost;
      }
    };
    weigh(std::nullopt);
    for (const Shift& shift : shifts) weigh(shift);
    terminal_ = std::move(best_state);
    out += best;
  }

  int FirstWrong(int row) const {
    const Cell* shown = &terminal_.cells[Screen::Index(row, 1)];
    const Cell* wanted = &wanted_[Screen::Index(row, 1)];
    int column = 1;
    while (column < columns_ && RightAt(row, column, shown[column - 1], wanted[column - 1])) {
      ++column;
    }
    return column;
  }

  int LastWrong(int row, int first) const {
    const Cell* shown = &terminal_.cells[Screen::Index(row, 1)];
    const Cell* wanted = &wanted_[Screen::Index(row, 1)];
    int column = columns_;
    while (column > first && RightAt(row, column, shown[column - 1], wanted[column - 1])) {
      --column;
    }
    return column;
  }

  // The shifts at `first` that would leave more cells of the row right than they cost,
  // and that the terminal can make without changing what lies beyond the screen.
  std::vector<Shift> ShiftsWorthTrying(int row, int first) const {
    std::vector<Shift> shifts;
    if (!traits_.insert_characters && !traits_.delete_characters) return shifts;
    const int last = LastWrong(row, first);
    if (last - first + 1 <= kShortestShiftedSpan) return shifts;
    // Only text the terminal shows can be shifted into place: blanks are as cheap to erase.
    int text = 0;
    for (int column = first; column <= last; ++column)
      text += ShownAt(row, column).character != ' ';
    if (text <= kShortestShiftedSpan) return shifts;
    const bool wide = traits_.width > kScreenColumns;
    if (wide && !terminal_.beyond) return shifts;
    int right_now = 0;
    for (int column = first; column <= columns_; ++column) right_now += ShowsRight(row, column);
    for (const bool insert : {true, false}) {
      if (!(insert ? traits_.insert_characters : traits_.delete_characters)) continue;
      for (int count = 1; count <= kMostShifted && first + count <= columns_; ++count) {
        const Shift shift{insert, count};
        // The cell at `first` must land right, or the one brought to it.
        const bool lands = insert ? LooksSame(ShownAt(row, first), Wanted(row, first + count))
                                  : LooksSame(ShownAt(row, first + count), Wanted(row, first));
        if (!lands || !ShiftKeepsBeyond(row, shift)) continue;
        int right_after = 0;
        for (int column = first; column <= columns_; ++column) {
          right_after += LooksSame(Shifted(row, first, shift, column), Wanted(row, column));
        }
        if (right_after > right_now + 3) shifts.push_back(shift);
      }
    }
    return shifts;
  }

  // On a terminal wider than the screen, an insert pushes the last cells past column 80,
  // where they must look as the rest beyond does; a delete brings in cells from beyond
  // and blanks in the current colours at the margin, which must look as it does too.
  bool ShiftKeepsBeyond(int row, Shift shift) const {
    if (traits_.width <= kScreenColumns) return true;
    const Cell beyond{' ', *terminal_.beyond};
    if (!shift.insert) return terminal_.colours && LooksSame(Cell{' ', *terminal_.colours}, beyond);
    for (int column = columns_ - shift.count + 1; column <= columns_; ++column) {
      if (!LooksSame(terminal_.cells[Screen::Index(row, column)], beyond)) return false;
    }
    return true;
  }

  // What `column` of the row shows after the shift at `first`.
  Cell Shifted(int row, int first, Shift shift, int column) const {
    const Cell& shown = terminal_.cells[Screen::Index(row, column)];
    if (column < first) return shown;
    if (shift.insert) {
      if (column >= first + shift.count) {
        return terminal_.cells[Screen::Index(row, column - shift.count)];
      }
      return ErasedCell();
    }
    if (column + shift.count <= columns_) {
      return terminal_.cells[Screen::Index(row, column + shift.count)];
    }
    return traits_.width > kScreenColumns ? Cell{' ', *terminal_.beyond} : ErasedCell();
  }

  // A cell that an insert or delete blanks: in the current colours where the terminal
  // erases in the background colour.
  Cell ErasedCell() const {
    if (traits_.background_erase && terminal_.colours) return Cell{' ', *terminal_.colours};
    return TerminalState::kUnknownCell;
  }

  void ApplyShift(int row, int first, Shift shift, std::string& out) {
    AppendCursorMove(terminal_.cursor, row, first, RewriteIn(terminal_.colours), out);
    out += "\x1b[";
    if (shift.count != 1) out += std::to_string(shift.count);
    out += shift.insert ? '@' : 'P';
    std::array<Cell, kScreenColumns> after{};
    for (int column = first; column <= columns_; ++column) {
      after[static_cast<std::size_t>(column - 1)] = Shifted(row, first, shift, column);
    }
    for (int column = first; column <= columns_; ++column) {
      Shown(row, column) = after[static_cast<std::size_t>(column - 1)];
    }
  }

  // The wrong cells of a row from `from` on, each written or erased.
  void DrawRow(int row, int from, std::string& out) {
    for (int column = from; column <= columns_;) {
      if (ShowsRight(row, column)) {
        ++column;
        continue;
      }
      const Cell wanted = Wanted(row, column);
      GoTo(row, column, wanted.colours, out);
      if (traits_.background_erase && wanted.character == ' ' && !Blinks(wanted.colours)) {
        column += BlankRun(row, column, out);
      } else {
        Put(row, column, wanted, out);
        ++column;
      }
    }
  }

  // A cursor waiting beyond the terminal's last column shows on it, so it is taken as
  // there unless `exact`; on a terminal wider than the screen it is beyond column 80.
  void PlaceCursor(bool exact, std::string& out) {
    const CellPosition at = CursorCell();
    const TerminalCursor& cursor = terminal_.cursor;
    if (!exact && traits_.width <= kScreenColumns && cursor.known && cursor.pending_wrap &&
        cursor.row == at.row && cursor.column == at.column) {
      return;
    }
    AppendCursorMove(terminal_.cursor, at.row, at.column, RewriteIn(terminal_.colours), out);
  }

  // How many cells of rows shown an erase in `colours` would leave to be drawn.
  int CellsAfterErase(ColourPair colours) const {
    int count = 0;
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        if (!LooksSame(Wanted(row, column), Cell{' ', colours})) ++count;
      }
    }
    return count;
  }

  // The cell of a cursor that will be shown: it must be exactly as the screen has it.
  void ExactAt(CellPosition cell) { exact_ = cell; }

  CellPosition CursorCell() const {
    return {std::clamp(screen_.cursor_row, 1, rows_),
            std::clamp(screen_.cursor_column, 1, columns_)};
  }

 private:
  const Cell& Wanted(int row, int column) const { return wanted_[Screen::Index(row, column)]; }
  Cell& Shown(int row, int column) { return terminal_.cells[Screen::Index(row, column)]; }
  const Cell& ShownAt(int row, int column) const {
    return terminal_.cells[Screen::Index(row, column)];
  }
  // The terminal already shows the cell, or the row, as the screen has it. Under a cursor
  // that is shown a blank's foreground can be seen (many terminals draw the cursor in it).
  bool ShowsRight(int row, int column) const {
    return RightAt(row, column, terminal_.cells[Screen::Index(row, column)], Wanted(row, column));
  }
  bool RightAt(int row, int column, const Cell& shown, const Cell& wanted) const {
    return IsExact(row, column) ? shown == wanted : LooksSame(shown, wanted);
  }
  bool IsExact(int row, int column) const {
    return exact_ && exact_->row == row && exact_->column == column;
  }
  // Whether the screen wants the cell as `blank` shows: an erase in its colours gives it.
  bool BlankLike(int row, int column, const Cell& blank) const {
    return RightAt(row, column, blank, Wanted(row, column));
  }
  bool RowShowsRight(int row) const {
    const std::size_t first = Screen::Index(row, 1);
    return SameCells(&terminal_.cells[first], &wanted_[first], static_cast<std::size_t>(columns_));
  }

  // Rewriting cells the terminal already shows right is a cursor move of its own.
  CellRewrite RewriteIn(std::optional<ColourPair> colours) const {
    return [this, colours](int row, int from, int to, std::string& out) {
      if (!colours) return false;
      std::string bytes;
      for (int column = from; column < to; ++column) {
        const Cell& cell = terminal_.cells[Screen::Index(row, column)];
        if (!ShowsRight(row, column)) return false;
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
    };
  }

  // Cursor to the cell and colours to its pair, in whichever order costs less.
  void GoTo(int row, int column, ColourPair colours, std::string& out) {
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
  void Put(int row, int column, const Cell& cell, std::string& out) {
    out += ShownGlyph(cell.character, traits_.utf8);
    Shown(row, column) = cell;
    if (column < columns_) {
      terminal_.cursor.column = column + 1;
    } else {
      terminal_.cursor.pending_wrap = true;
    }
  }

  // Whether what lies beyond the screen is left as it is by an erase in `blank`'s colours
  // that reaches there: the terminal ends with the screen, or was erased in them already.
  bool BeyondTakes(const Cell& blank, bool rows_too) const {
    const bool beyond =
        traits_.width > kScreenColumns || (rows_too && traits_.height > kScreenRows);
    return !beyond || (terminal_.beyond && LooksSame(Cell{' ', *terminal_.beyond}, blank));
  }

  bool EraseToRowEndFits(const Cell& blank) const {
    return traits_.erase_line && BeyondTakes(blank, false);
  }

  // Whether an erase from the end of `row` on, in `blank`'s colours, to the end of the
  // screen is worth sending: every row below is to be blank in them, and one shows wrong.
  bool EraseToScreenEndPays(int row, const Cell& blank) const {
    if (!traits_.erase_to_end || !BeyondTakes(blank, true)) return false;
    bool wrong = false;
    for (int r = row + 1; r <= rows_; ++r) {
      for (int column = 1; column <= columns_; ++column) {
        if (!BlankLike(r, column, blank)) return false;
        wrong = wrong || !ShowsRight(r, column);
      }
    }
    return wrong;
  }

  // A blank cell that is wrong: the blanks from it either written or erased (ECH, or EL
  // where they reach the end of the row), whichever costs less with the move that
  // follows. Gives the number of cells done.
  int BlankRun(int row, int column, std::string& out) {
    const Cell blank = Wanted(row, column);
    int last_wrong = column;
    int last_blank = column;
    for (int c = column; c <= columns_ && BlankLike(row, c, blank); ++c) {
      last_blank = c;
      if (!ShowsRight(row, c)) last_wrong = c;
    }
    if (last_blank == columns_ && EraseToScreenEndPays(row, blank)) {
      out += kEraseToScreenEnd;
      for (int r = row; r <= rows_; ++r) {
        for (int c = r == row ? column : 1; c <= columns_; ++c) Shown(r, c) = blank;
      }
      return columns_ - column + 1;
    }
    const int count = last_wrong - column + 1;
    std::string erase;
    if (last_blank == columns_ && EraseToRowEndFits(blank)) {
      erase = kEraseToRowEnd;
    } else if (count > 1 && traits_.erase_characters) {
      erase = "\x1b[" + std::to_string(count) + "X";
    }
    if (!erase.empty() && erase.size() < static_cast<std::size_t>(count)) {
      const CellPosition next = NextWrong(row, last_wrong + 1);
      const TerminalCursor after_write{true, row, std::min(last_wrong + 1, columns_),
                                       last_wrong == columns_};
      const CellRewrite rewrite = RewriteIn(blank.colours);
      const std::size_t write_cost = static_cast<std::size_t>(count) +
                                     CursorMoveLength(after_write, next.row, next.column, rewrite);
      const std::size_t erase_cost =
          erase.size() + CursorMoveLength(terminal_.cursor, next.row, next.column, rewrite);
      if (erase_cost < write_cost) {
        out += erase;
        const int erased_to = erase == kEraseToRowEnd ? columns_ : last_wrong;
        for (int c = column; c <= erased_to; ++c) Shown(row, c) = blank;
        return count;
      }
    }
    for (int c = column; c <= last_wrong; ++c) Put(row, c, blank, out);
    return count;
  }

  // The first wrong cell from (row, column) on in reading order, else the cursor's cell.
  CellPosition NextWrong(int row, int column) const {
    for (; row <= rows_; ++row, column = 1) {
      if (column == 1 && RowShowsRight(row)) continue;
      for (; column <= columns_; ++column) {
        if (!ShowsRight(row, column)) return {row, column};
      }
    }
    return CursorCell();
  }

  TerminalState& terminal_;
  const Screen& screen_;
  const ShownCells& wanted_;
  const TerminalTraits& traits_;
  const int rows_;
  const int columns_;
  std::optional<CellPosition> exact_;
};

}  // namespace

Renderer::Renderer() : Renderer(TerminalTraits{}) {}

Renderer::Renderer(TerminalTraits traits) : traits_(traits) {}

void Renderer::Render(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, screen.cursor_shape, CursorEnd::AsScreen, out);
}

void Renderer::RenderFinal(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, screen.cursor_shape, CursorEnd::Exact, out);
}

void Renderer::RenderBeforeBell(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, screen.cursor_shape, CursorEnd::AsItWas, out);
}

void Renderer::Invalidate() {
  terminal_ = TerminalState{};
}

void Renderer::SetTraits(TerminalTraits traits) {
  traits_ = traits;
  Invalidate();
}

void Renderer::ShowCursorForChild(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, CursorShape::Underline, CursorEnd::Exact, out);
  const ShownCells wanted = ShownScreen(screen, traits_.look());
  const CellPosition at = Painter(terminal_, screen, wanted, traits_).CursorCell();
  const ColourPair colours = ShownPair(screen.At(at.row, at.column).colours, traits_.colours);
  AppendColourChange(terminal_.colours, colours, traits_.colours, out);
  terminal_.colours = colours;
}

void Renderer::RenderWithCursor(const Screen& screen, CursorShape shape, CursorEnd end,
                                std::string& out) {
  const bool can_hide = traits_.cursor_visibility;
  // A hidden cursor is left where the drawing leaves it: nothing sees it move.
  const bool hidden = shape == CursorShape::Hidden && can_hide;
  const bool place = end == CursorEnd::Exact || (end == CursorEnd::AsScreen && !hidden);
  if (end != CursorEnd::AsItWas && hidden && terminal_.cursor_shown != false) {
    out += kHideCursor;
    terminal_.cursor_shown = false;
  }

  const ShownCells& wanted = shown_.Update(screen, traits_.look());
  const bool can_erase = traits_.screen_erase != ScreenErase::None;
  const bool erase_in_colour = traits_.background_erase && can_erase;
  const auto draw = [&](Painter& painter, std::string& bytes) {
    if (place) painter.ExactAt(painter.CursorCell());
    painter.DrawCells(bytes);
    if (place) painter.PlaceCursor(end == CursorEnd::Exact, bytes);
  };
  std::string bytes;
  if (!terminal_.content_known && can_erase) {
    // What the terminal shows is not known, beyond the screen too: erase it all.
    Painter erase(terminal_, screen, wanted, traits_);
    erase.EraseScreen(erase_in_colour ? CommonBlankPair(wanted, RowsShown(traits_)) : std::nullopt,
                      bytes);
    draw(erase, bytes);
  } else {
    // The diff draws on the state itself; an erase that may cost less is drawn on a state
    // of its own, which needs of the one before only what an erase leaves as it was.
    const TerminalCursor cursor_before = terminal_.cursor;
    const std::optional<ColourPair> colours_before = terminal_.colours;
    Painter diff(terminal_, screen, wanted, traits_);
    draw(diff, bytes);

    // Every cell left after the erase costs at least a byte, and every cell that is not a
    // space is left: an erase is only weighed against a diff longer than that.
    const std::size_t erase_size = EraseSequence(traits_).size();
    const bool erase_may_pay =
        erase_in_colour &&
        erase_size + static_cast<std::size_t>(shown_.TextCells(RowsShown(traits_))) < bytes.size();
    const std::optional<ColourPair> blank =
        erase_may_pay ? CommonBlankPair(wanted, RowsShown(traits_)) : std::nullopt;
    if (blank &&
        erase_size + static_cast<std::size_t>(diff.CellsAfterErase(*blank)) < bytes.size()) {
      TerminalState by_erase;
      by_erase.cursor = cursor_before;
      by_erase.colours = colours_before;
      by_erase.cursor_shown = terminal_.cursor_shown;
      by_erase.cursor_shape = terminal_.cursor_shape;
      std::string erase_bytes;
      Painter erase(by_erase, screen, wanted, traits_);
      erase.EraseScreen(blank, erase_bytes);
      draw(erase, erase_bytes);
      if (erase_bytes.size() < bytes.size()) {
        terminal_ = std::move(by_erase);
        bytes = std::move(erase_bytes);
      }
    }
  }
  terminal_.content_known = true;
  out += bytes;

  if (!place) return;
  const std::string_view shape_sequence = ShapeSequence(traits_.cursor_style, shape);
  if (!shape_sequence.empty() && shape != CursorShape::Hidden && terminal_.cursor_shape != shape) {
    out += shape_sequence;
    terminal_.cursor_shape = shape;
  }
  if (can_hide && shape != CursorShape::Hidden && terminal_.cursor_shown != true) {
    out += kShowCursor;
    terminal_.cursor_shown = true;
  }
}

}  // namespace dornake
