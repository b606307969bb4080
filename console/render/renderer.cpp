#include "console/render/renderer.h"

#include <algorithm>
#include <utility>

#include "console/render/palette.h"
#include "console/render/shown_cell.h"

namespace dornake {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEraseScreen = "\x1b[2J";
constexpr std::string_view kHomeAndEraseToEnd = "\x1b[H\x1b[J";
constexpr std::string_view kEraseToRowEnd = "\x1b[K";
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
  }

  void DrawCells(std::string& out) {
    for (int row = 1; row <= rows_; ++row) {
      if (RowShowsRight(row)) continue;
      for (int column = 1; column <= columns_;) {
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
        if (Wanted(row, column) != Cell{' ', colours}) ++count;
      }
    }
    return count;
  }

  CellPosition CursorCell() const {
    return {std::clamp(screen_.cursor_row, 1, rows_),
            std::clamp(screen_.cursor_column, 1, columns_)};
  }

 private:
  const Cell& Wanted(int row, int column) const { return wanted_[Screen::Index(row, column)]; }
  Cell& Shown(int row, int column) { return terminal_.cells[Screen::Index(row, column)]; }
  // The terminal already shows the cell, or the row, as the screen has it.
  bool ShowsRight(int row, int column) const {
    return terminal_.cells[Screen::Index(row, column)] == Wanted(row, column);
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

  // An erase from the cursor to the end of its row stays within the screen only where
  // the terminal's rows end at column 80 or before.
  bool EraseToRowEndFits() const { return traits_.erase_line && traits_.width <= kScreenColumns; }

  // A blank cell that is wrong: the blanks from it either written or erased (ECH, or EL
  // where they reach the end of the row), whichever costs less with the move that
  // follows. Gives the number of cells done.
  int BlankRun(int row, int column, std::string& out) {
    const Cell blank = Wanted(row, column);
    int last_wrong = column;
    int last_blank = column;
    for (int c = column; c <= columns_ && Wanted(row, c) == blank; ++c) {
      last_blank = c;
      if (!ShowsRight(row, c)) last_wrong = c;
    }
    const int count = last_wrong - column + 1;
    std::string erase;
    if (last_blank == columns_ && EraseToRowEndFits()) {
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
};

}  // namespace

Renderer::Renderer() : Renderer(TerminalTraits{}) {}

Renderer::Renderer(TerminalTraits traits) : traits_(traits) {}

void Renderer::Render(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, screen.cursor_shape, false, out);
}

void Renderer::Invalidate() {
  terminal_ = TerminalState{};
}

void Renderer::SetTraits(TerminalTraits traits) {
  traits_ = traits;
  Invalidate();
}

void Renderer::ShowCursorForChild(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, CursorShape::Underline, true, out);
  const ShownCells wanted = ShownScreen(screen, traits_.look());
  const CellPosition at = Painter(terminal_, screen, wanted, traits_).CursorCell();
  const ColourPair colours = ShownPair(screen.At(at.row, at.column).colours, traits_.colours);
  AppendColourChange(terminal_.colours, colours, traits_.colours, out);
  terminal_.colours = colours;
}

void Renderer::RenderWithCursor(const Screen& screen, CursorShape shape, bool exact,
                                std::string& out) {
  const bool can_hide = traits_.cursor_visibility;
  if (shape == CursorShape::Hidden && can_hide && terminal_.cursor_shown != false) {
    out += kHideCursor;
    terminal_.cursor_shown = false;
  }

  const ShownCells& wanted = shown_.Update(screen, traits_.look());
  const bool can_erase = traits_.screen_erase != ScreenErase::None;
  const std::optional<ColourPair> blank = traits_.background_erase && can_erase
                                              ? CommonBlankPair(wanted, RowsShown(traits_))
                                              : std::nullopt;
  std::string bytes;
  if (!terminal_.content_known && can_erase) {
    // What the terminal shows is not known, beyond the screen too: erase it all.
    Painter erase(terminal_, screen, wanted, traits_);
    erase.EraseScreen(blank, bytes);
    erase.DrawCells(bytes);
    erase.PlaceCursor(exact, bytes);
  } else {
    TerminalState by_diff = terminal_;
    Painter diff(by_diff, screen, wanted, traits_);
    diff.DrawCells(bytes);
    diff.PlaceCursor(exact, bytes);

    // Every cell left after the erase costs at least a byte, and every cell that is not a
    // space is left: an erase is only weighed against a diff longer than that.
    const std::size_t erase_size = EraseSequence(traits_).size();
    const bool erase_may_pay =
        blank &&
        erase_size + static_cast<std::size_t>(shown_.TextCells(RowsShown(traits_))) < bytes.size();
    if (erase_may_pay &&
        erase_size + static_cast<std::size_t>(diff.CellsAfterErase(*blank)) < bytes.size()) {
      TerminalState by_erase = terminal_;
      std::string erase_bytes;
      Painter erase(by_erase, screen, wanted, traits_);
      erase.EraseScreen(blank, erase_bytes);
      erase.DrawCells(erase_bytes);
      erase.PlaceCursor(exact, erase_bytes);
      if (erase_bytes.size() < bytes.size()) {
        by_diff = std::move(by_erase);
        bytes = std::move(erase_bytes);
      }
    }
    terminal_ = std::move(by_diff);
  }
  terminal_.content_known = true;
  out += bytes;

  if (shape == CursorShape::Hidden && can_hide) return;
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
