#include "console/render/renderer.h"

#include <utility>

#include "console/model/terminal_sequences.h"
#include "console/render/cell_painter.h"
#include "console/render/palette.h"
#include "console/render/row_shifts.h"
#include "console/render/shown_cell.h"

namespace dornake {

namespace {

std::string_view ShapeSequence(CursorStyle style, CursorShape shape) {
  const bool underline = shape == CursorShape::Underline;
  switch (style) {
    case CursorStyle::Decscusr:
      return underline ? sequences::kUnderlineCursor : sequences::kBlockCursor;
    case CursorStyle::LinuxConsole:
      return underline ? sequences::kLinuxUnderlineCursor : sequences::kLinuxBlockCursor;
    case CursorStyle::VeryVisible:
      return underline ? sequences::kNormalVisibleCursor : sequences::kVeryVisibleCursor;
    case CursorStyle::None:
      break;
  }
  return {};
}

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
  stale_rows_ = kAllRows;
}

void Renderer::SetTraits(TerminalTraits traits) {
  traits_ = traits;
  Invalidate();
}

void Renderer::ShowCursorForChild(const Screen& screen, std::string& out) {
  RenderWithCursor(screen, CursorShape::Underline, CursorEnd::Exact, out);
  if (terminal_.keypad_application) {  // the child gets the keypad as a shell has it
    out += sequences::kKeypadNumeric;
    terminal_.keypad_application = false;
  }
  const ShownCells wanted = ShownScreen(screen, traits_.look());
  const CellPosition at = CellPainter(terminal_, screen, wanted, traits_).CursorCell();
  const ColourPair colours = ShownPair(screen.At(at.row, at.column).colours, traits_.colours);
  AppendColourChange(terminal_.colours, colours, traits_.colours, out);
  terminal_.colours = colours;
}

void Renderer::RenderWithCursor(const Screen& screen, CursorShape shape, CursorEnd end,
                                std::string& out) {
  // A hidden cursor is left where the drawing leaves it: nothing sees it move. Before a
  // bell a cursor shown stays shown; one in a state not known (the first frame) is hidden.
  const bool hidden = shape == CursorShape::Hidden && traits_.cursor_visibility;
  const bool place = end == CursorEnd::Exact || (end == CursorEnd::AsScreen && !hidden);
  const bool keep_shown = end == CursorEnd::AsItWas && terminal_.cursor_shown == true;
  if (traits_.keypad_application && !terminal_.keypad_application) {
    out += sequences::kKeypadApplication;
    terminal_.keypad_application = true;
  }
  if (hidden && !keep_shown && terminal_.cursor_shown != false) {
    out += sequences::kHideCursor;
    terminal_.cursor_shown = false;
  }
  DrawFrame(screen, place ? std::optional<CursorEnd>(end) : std::nullopt, out);
  if (place) ShowCursor(shape, out);
}

void Renderer::Draw(CellPainter& painter, std::optional<CursorEnd> place, std::string& bytes) {
  if (place) painter.ExactAt(painter.CursorCell());
  painter.DrawCells(DrawRowCheapest, bytes);
  if (place) painter.PlaceCursor(*place == CursorEnd::Exact, bytes);
}

void Renderer::DrawFrame(const Screen& screen, std::optional<CursorEnd> place, std::string& out) {
  const ShownCells& wanted = shown_.Update(screen, traits_.look());
  std::string bytes;
  if (!terminal_.content_known && traits_.screen_erase != ScreenErase::None) {
    // What the terminal shows is not known, beyond the screen too: erase it all.
    CellPainter erase(terminal_, screen, wanted, traits_);
    erase.EraseScreen(ErasesInColour() ? CommonBlankPair(wanted, RowsShown(traits_)) : std::nullopt,
                      bytes);
    Draw(erase, place, bytes);
    stale_rows_ = erase.maybe_stale();
    terminal_.content_known = true;
    out += bytes;
    return;
  }
  // The diff draws on the state itself; an erase that may cost less is drawn on a state
  // of its own, which needs of the one before only what an erase leaves as it was.
  const TerminalCursor cursor_before = terminal_.cursor;
  const std::optional<ColourPair> colours_before = terminal_.colours;
  CellPainter diff(terminal_, screen, wanted, traits_, stale_rows_ | shown_.changed());
  Draw(diff, place, bytes);
  stale_rows_ = diff.maybe_stale();
  if (const std::optional<ColourPair> blank = ErasePaysAgainst(diff, wanted, bytes.size())) {
    EraseWhereCheaper(screen, wanted, place, cursor_before, colours_before, *blank, bytes);
  }
  terminal_.content_known = true;
  out += bytes;
}

void Renderer::EraseWhereCheaper(const Screen& screen, const ShownCells& wanted,
                                 std::optional<CursorEnd> place, TerminalCursor cursor_before,
                                 std::optional<ColourPair> colours_before, ColourPair blank,
                                 std::string& bytes) {
  TerminalState by_erase;
  by_erase.cursor = cursor_before;
  by_erase.colours = colours_before;
  by_erase.cursor_shown = terminal_.cursor_shown;
  by_erase.cursor_shape = terminal_.cursor_shape;
  std::string erase_bytes;
  CellPainter erase(by_erase, screen, wanted, traits_);
  erase.EraseScreen(blank, erase_bytes);
  Draw(erase, place, erase_bytes);
  if (erase_bytes.size() < bytes.size()) {
    terminal_ = std::move(by_erase);
    bytes = std::move(erase_bytes);
    stale_rows_ = erase.maybe_stale();
  }
}

bool Renderer::ErasesInColour() const {
  return traits_.background_erase && traits_.screen_erase != ScreenErase::None;
}

// The colours of an erase that may cost less than the diff of `diff_size` bytes. Every
// cell left after the erase costs at least a byte, and every cell that is not a space
// is left: an erase is only weighed against a diff longer than that.
std::optional<ColourPair> Renderer::ErasePaysAgainst(const CellPainter& diff,
                                                     const ShownCells& wanted,
                                                     std::size_t diff_size) const {
  if (!ErasesInColour()) return std::nullopt;
  const std::size_t erase_size = ScreenEraseSequence(traits_).size();
  const int rows = RowsShown(traits_);
  if (erase_size + static_cast<std::size_t>(shown_.TextCells(rows)) >= diff_size) {
    return std::nullopt;
  }
  const std::optional<ColourPair> blank = CommonBlankPair(wanted, rows);
  if (!blank || erase_size + static_cast<std::size_t>(diff.CellsAfterErase(*blank)) >= diff_size) {
    return std::nullopt;
  }
  return blank;
}

void Renderer::ShowCursor(CursorShape shape, std::string& out) {
  const std::string_view shape_sequence = ShapeSequence(traits_.cursor_style, shape);
  if (!shape_sequence.empty() && shape != CursorShape::Hidden && terminal_.cursor_shape != shape) {
    out += shape_sequence;
    terminal_.cursor_shape = shape;
  }
  if (traits_.cursor_visibility && shape != CursorShape::Hidden && terminal_.cursor_shown != true) {
    out += sequences::kShowCursor;
    terminal_.cursor_shown = true;
  }
}

}  // namespace dornake
