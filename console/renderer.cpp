#include "console/renderer.h"

#include <algorithm>
#include <utility>

#include "console/palette.h"
#include "console/shown_cell.h"

namespace dornake {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kEraseToRowEnd = "\x1b[K";
constexpr std::string_view kAutowrap = "\x1b[?7h";
// CUP to the farthest cell, "ESC [ 25 ; 80 H": no move is longer.
constexpr std::size_t kLongestMove = 8;

int RowsShown(const TerminalTraits& traits) {
  return std::clamp(traits.rows, 1, kScreenRows);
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
        rows_(RowsShown(traits)) {}

  void EraseScreen(ColourPair colours, std::string& out) {
    AppendColourChange(terminal_.colours, colours, traits_.truecolor, out);
    terminal_.colours = colours;
    out += kEraseScreen;
    terminal_.cells.fill(Cell{' ', colours});
  }

  void DrawCells(std::string& out) {
    for (int row = 1; row <= rows_; ++row) {
      if (RowRight(row)) continue;
      for (int column = 1; column <= kScreenColumns;) {
        if (Right(row, column)) {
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
  }

  // A cursor waiting beyond the last column shows on it, so it is taken as there
  // unless `exact`.
  void PlaceCursor(bool exact, std::string& out) {
    const CellPosition at = CursorCell();
    const TerminalCursor& cursor = terminal_.cursor;
    if (!exact && cursor.known && cursor.pending_wrap && cursor.row == at.row &&
        cursor.column == at.column) {
      return;
    }
    AppendCursorMove(terminal_.cursor, at.row, at.column, RewriteIn(terminal_.colours), out);
  }

  // How many cells of rows shown an erase in `colours` would leave to be drawn.
  int CellsAfterErase(ColourPair colours) const {
    int count = 0;
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        if (Wanted(row, column) != Cell{' ', colours}) ++count;
      }
    }
    return count;
  }

  CellPosition CursorCell() const {
    return {std::clamp(screen_.cursor_row, 1, rows_),
            std::clamp(screen_.cursor_column, 1, kScreenColumns)};
  }

 private:
  const Cell& Wanted(int row, int column) const { return wanted_[Screen::Index(row, column)]; }
  Cell& Shown(int row, int column) { return terminal_.cells[Screen::Index(row, column)]; }
  bool Right(int row, int column) const {
    return terminal_.cells[Screen::Index(row, column)] == Wanted(row, column);
  }
  bool RowRight(int row) const {
    const std::size_t first = Screen::Index(row, 1);
    return SameCells(&terminal_.cells[first], &wanted_[first], kScreenColumns);
  }

  // Rewriting cells the terminal already shows right is a cursor move of its own.
  CellRewrite RewriteIn(std::optional<ColourPair> colours) const {
    return [this, colours](int row, int from, int to, std::string& out) {
      if (!colours) return false;
      std::string bytes;
      for (int column = from; column < to; ++column) {
        const Cell& cell = terminal_.cells[Screen::Index(row, column)];
        if (cell != Wanted(row, column) || cell.colours != *colours) return false;
        bytes += ShownGlyph(cell.character, traits_.utf8);
        if (bytes.size() > kLongestMove) return false;
      }
      out += bytes;
      return true;
    };
  }

  // Cursor to the cell and colours to its pair, in whichever order costs less.
  void GoTo(int row, int column, ColourPair colours, std::string& out) {
    if (terminal_.colours == colours && WrapsTo(row, column)) return;
    if (terminal_.colours == colours) {
      AppendCursorMove(terminal_.cursor, row, column, RewriteIn(colours), out);
      return;
    }
    std::string move_first;
    TerminalCursor after_move_first = terminal_.cursor;
    AppendCursorMove(after_move_first, row, column, RewriteIn(terminal_.colours), move_first);
    AppendColourChange(terminal_.colours, colours, traits_.truecolor, move_first);

    std::string colours_first;
    TerminalCursor after_colours_first = terminal_.cursor;
    AppendColourChange(terminal_.colours, colours, traits_.truecolor, colours_first);
    AppendCursorMove(after_colours_first, row, column, RewriteIn(colours), colours_first);

    const bool first_shorter = move_first.size() <= colours_first.size();
    out += first_shorter ? move_first : colours_first;
    terminal_.cursor = first_shorter ? after_move_first : after_colours_first;
    terminal_.colours = colours;
  }

  // Waiting beyond the last column of the row above: the next character goes to
  // column 1 without a move. Never from the last row shown, where it would scroll.
  bool WrapsTo(int row, int column) const {
    const TerminalCursor& cursor = terminal_.cursor;
    return cursor.known && cursor.pending_wrap && terminal_.autowrap_set && column == 1 &&
           cursor.row == row - 1 && row <= rows_;
  }

  // The cursor is on (row, column), or waits to wrap there, in the colours of the cell.
  void Put(int row, int column, const Cell& cell, std::string& out) {
    out += ShownGlyph(cell.character, traits_.utf8);
    Shown(row, column) = cell;
    if (terminal_.cursor.pending_wrap) {
      terminal_.cursor = TerminalCursor{true, row, column + 1, false};
    } else if (column < kScreenColumns) {
      terminal_.cursor.column = column + 1;
    } else {
      terminal_.cursor.pending_wrap = true;
    }
  }

  // A blank cell that is wrong: the blanks from it either written or erased (ECH, or EL
  // where they reach the end of the row), whichever costs less with the move that
  // follows. Gives the number of cells done.
  int BlankRun(int row, int column, std::string& out) {
    const Cell blank = Wanted(row, column);
    int last_wrong = column;
    int last_blank = column;
    for (int c = column; c <= kScreenColumns && Wanted(row, c) == blank; ++c) {
      last_blank = c;
      if (!Right(row, c)) last_wrong = c;
    }
    const int count = last_wrong - column + 1;
    std::string erase;
    if (terminal_.cursor.pending_wrap) {
      // not on the cell yet: only a character takes the cursor there
    } else if (last_blank == kScreenColumns) {
      erase = kEraseToRowEnd;
    } else if (count > 1) {
      erase = "\x1b[" + std::to_string(count) + "X";
    }
    if (!erase.empty() && erase.size() < static_cast<std::size_t>(count)) {
      const CellPosition next = NextWrong(row, last_wrong + 1);
      const TerminalCursor after_write{true, row, std::min(last_wrong + 1, kScreenColumns),
                                       last_wrong == kScreenColumns};
      const CellRewrite rewrite = RewriteIn(blank.colours);
      const std::size_t write_cost = static_cast<std::size_t>(count) +
                                     CursorMoveLength(after_write, next.row, next.column, rewrite);
      const std::size_t erase_cost =
          erase.size() + CursorMoveLength(terminal_.cursor, next.row, next.column, rewrite);
      if (erase_cost < write_cost) {
        out += erase;
        const int erased_to = last_blank == kScreenColumns ? kScreenColumns : last_wrong;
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
      if (column == 1 && RowRight(row)) continue;
      for (; column <= kScreenColumns; ++column) {
        if (!Right(row, column)) return {row, column};
      }
    }
    return CursorCell();
  }

  TerminalState& terminal_;
  const Screen& screen_;
  const ShownCells& wanted_;
  const TerminalTraits& traits_;
  const int rows_;
};

}  // namespace

Renderer::Renderer() : Renderer(TerminalTraits{}) {}

Renderer::Renderer(TerminalTraits traits) : traits_(traits) {}

void Renderer::Render(const Screen& screen, std::string& out) {
  Bring(screen, screen.cursor_shape, false, out);
}

void Renderer::Invalidate() {
  terminal_ = TerminalState{};
}

void Renderer::SetTraits(TerminalTraits traits) {
  traits_ = traits;
  Invalidate();
}

void Renderer::ShowCursorForChild(const Screen& screen, std::string& out) {
  Bring(screen, CursorShape::Underline, true, out);
  const ShownCells wanted = ShownScreen(screen, traits_.utf8);
  const CellPosition at = Painter(terminal_, screen, wanted, traits_).CursorCell();
  const ColourPair colours = ShownPair(screen.At(at.row, at.column).colours);
  AppendColourChange(terminal_.colours, colours, traits_.truecolor, out);
  terminal_.colours = colours;
}

std::string_view Renderer::ResetSequence() {
  return "\x1b[0m\x1b[?25h\x1b[0 q";
}

void Renderer::Bring(const Screen& screen, CursorShape shape, bool exact, std::string& out) {
  if (shape == CursorShape::Hidden && terminal_.cursor_shown != false) {
    out += kHideCursor;
    terminal_.cursor_shown = false;
  }
  if (!terminal_.autowrap_set) {
    out += kAutowrap;
    terminal_.autowrap_set = true;
  }

  const ShownCells& wanted = shown_.Update(screen, traits_.utf8);
  TerminalState by_diff = terminal_;
  std::string diff_bytes;
  Painter diff(by_diff, screen, wanted, traits_);
  diff.DrawCells(diff_bytes);
  diff.PlaceCursor(exact, diff_bytes);

  // Every cell left after the erase costs at least a byte, and every cell that is not a
  // space is left: an erase is only weighed against a diff longer than that.
  const bool erase_may_pay =
      traits_.background_erase &&
      kEraseScreen.size() + static_cast<std::size_t>(shown_.TextCells(RowsShown(traits_))) <
          diff_bytes.size();
  const std::optional<ColourPair> blank =
      erase_may_pay ? CommonBlankPair(wanted, RowsShown(traits_)) : std::nullopt;
  if (blank && kEraseScreen.size() + static_cast<std::size_t>(diff.CellsAfterErase(*blank)) <
                   diff_bytes.size()) {
    TerminalState by_erase = terminal_;
    std::string erase_bytes;
    Painter erase(by_erase, screen, wanted, traits_);
    erase.EraseScreen(*blank, erase_bytes);
    erase.DrawCells(erase_bytes);
    erase.PlaceCursor(exact, erase_bytes);
    if (erase_bytes.size() < diff_bytes.size()) {
      by_diff = std::move(by_erase);
      diff_bytes = std::move(erase_bytes);
    }
  }
  terminal_ = std::move(by_diff);
  out += diff_bytes;

  if (shape == CursorShape::Hidden) return;
  if (terminal_.cursor_shape != shape) {
    out += shape == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
    terminal_.cursor_shape = shape;
  }
  if (terminal_.cursor_shown != true) {
    out += kShowCursor;
    terminal_.cursor_shown = true;
  }
}

}  // namespace dornake
