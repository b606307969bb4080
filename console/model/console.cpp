/*
 * Keeps the text screen as cells, a cursor and a pending wrap, and passes it to the host whenever
 * something must be shown. Writing changes cells in the current colours, marks the rows touched
 * for the display and moves the cursor. A character in column 80 only sets waiting_; the line end,
 * with any scroll, comes with the next character. Keys come from unread_ before the host is asked,
 * so keys read early keep their place.
 */
#include "console/model/console.h"

#include <algorithm>

#include "console/model/failure_sites.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr std::uint8_t kCtrlC = 3;

}  // namespace

Console::Console(ConsoleHost& host) : host_(host) {}

void Console::SetWidth(int columns) {
  if (columns != kScreenColumns || !host_.SetWidth(screen_, columns)) {
    ReportFailure(Failure::IllegalFunctionCall, kBadWidth);
  }
}

void Console::SetColour(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    ReportFailure(Failure::IllegalFunctionCall, kBadColour);
  }
  // Both values are in range here, because ReportFailure leaves by an exception; the casts lose
  // nothing.
  colours_ =
      ColourPair{static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
}

void Console::Clear() {
  std::fill(screen_.cells.begin(), screen_.cells.end(), Cell{' ', colours_});
  screen_.marks.MarkRows(1, kScreenRows);
  // Drawn after the fill, which blanks row 25 as well.
  if (function_key_line_) DrawFunctionKeyLine();
  screen_.cursor_row = 1;
  screen_.cursor_column = 1;
  waiting_ = false;
}

void Console::Locate(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    ReportFailure(Failure::IllegalFunctionCall, kBadPosition);
  }
  screen_.cursor_row = row;
  screen_.cursor_column = column;
  waiting_ = false;
}

void Console::Write(std::string_view text) {
  // Columns still free, the cursor's own included: 38 at column 43, none while a wrap is pending.
  // Text that is too long moves to the next row first, except from column 1, where it would fit no
  // better there.
  const int left = waiting_ ? 0 : kScreenColumns + 1 - screen_.cursor_column;
  const bool at_start = screen_.cursor_column == 1 && !waiting_;
  if (static_cast<int>(text.size()) > left && !at_start) LineEnd();
  for (char c : text) PutCharacter(static_cast<std::uint8_t>(c));
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  LineEnd();
}

void Console::WriteSpaces(int count) {
  // A count of 81 writes one space and 80 writes none; a negative count leaves a remainder of zero
  // or less, so the loop does not run.
  for (int i = 0; i < count % kScreenColumns; ++i) PutCharacter(' ');
}

void Console::ShowCursor(CursorShape shape) {
  screen_.cursor_shape = shape;
}

void Console::Beep() {
  host_.Bell(screen_);
}

std::optional<Key> Console::ReadKey() {
  if (unread_.empty()) return host_.WaitKey(screen_);
  const Key key = unread_.front();
  unread_.pop_front();
  // WaitKey would have shown the screen; a key taken from unread_ must do the same here.
  host_.Present(screen_);
  return key;
}

bool Console::BreakTypedMeanwhile() {
  host_.Present(screen_);
  if (!host_.InputIsConsole()) return false;
  // Keys are held aside until the loop ends: put straight back into unread_, they would keep
  // KeyTyped true and be read again without end. On a break, the keys read before it go with this
  // list.
  std::deque<Key> kept;
  while (KeyTyped()) {
    const std::optional<Key> key = ReadKey();
    if (!key) break;
    if (*key == Key::Char(kCtrlC) || *key == Key::Named(KeyName::CtrlBreak)) return true;
    kept.push_back(*key);
  }
  unread_.insert(unread_.end(), kept.begin(), kept.end());
  return false;
}

void Console::DiscardKeys() {
  unread_.clear();
  host_.DiscardKeys();
}

void Console::PutCharacter(std::uint8_t character) {
  if (waiting_) LineEnd();
  screen_.At(screen_.cursor_row, screen_.cursor_column) = Cell{character, colours_};
  screen_.marks.Mark(screen_.cursor_row);
  if (screen_.cursor_column == kScreenColumns) {
    waiting_ = true;
  } else {
    ++screen_.cursor_column;
  }
}

int Console::PutCharacters(std::string_view text) {
  int scrolls = 0;
  while (!text.empty()) {
    if (waiting_) {
      // Counted before LineEnd moves the cursor: after a plain step from row 23 to 24 the same
      // test would count a scroll that never happened.
      scrolls += screen_.cursor_row >= kScrollRegionBottom;
      LineEnd();
    }
    const int column = screen_.cursor_column;
    // At least 1, as the column never passes 80, so each turn makes progress. From column 70, 30
    // characters split into 11 and 19, and the cursor ends in column 20.
    const std::size_t run =
        std::min(text.size(), static_cast<std::size_t>(kScreenColumns + 1 - column));
    Cell* cell = &screen_.At(screen_.cursor_row, column);
    for (std::size_t i = 0; i < run; ++i) {
      cell[i] = Cell{static_cast<std::uint8_t>(text[i]), colours_};
    }
    screen_.marks.Mark(screen_.cursor_row);
    text.remove_prefix(run);
    const int last = column + static_cast<int>(run) - 1;
    waiting_ = last == kScreenColumns;
    screen_.cursor_column = waiting_ ? kScreenColumns : last + 1;
  }
  return scrolls;
}

void Console::PutKeepingColours(std::uint8_t character) {
  if (waiting_) LineEnd();
  screen_.At(screen_.cursor_row, screen_.cursor_column).character = character;
  screen_.marks.Mark(screen_.cursor_row);
  if (screen_.cursor_column == kScreenColumns) {
    waiting_ = true;
  } else {
    ++screen_.cursor_column;
  }
}

void Console::LineEnd() {
  // Cleared here, so a line end during a pending wrap moves one row and not two.
  waiting_ = false;
  screen_.cursor_column = 1;
  if (screen_.cursor_row >= kScrollRegionBottom) {
    Scroll();
    screen_.cursor_row = kScrollRegionBottom;
  } else {
    ++screen_.cursor_row;
  }
}

void Console::Scroll() {
  auto row_start = [this](int row) {
    return screen_.cells.begin() + static_cast<long>(Screen::Index(row, 1));
  };
  // The ranges overlap, which std::copy allows because the destination begins before the source.
  // The copy stops where row 25 begins, so that row stays put.
  std::copy(row_start(2), row_start(kScrollRegionBottom + 1), row_start(1));
  std::fill(row_start(kScrollRegionBottom), row_start(kScrollRegionBottom + 1),
            Cell{' ', colours_});
  screen_.marks.MarkRows(1, kScrollRegionBottom);
}

void Console::SetFunctionKeyLine(bool on) {
  function_key_line_ = on;
  if (on) {
    DrawFunctionKeyLine();
  } else {
    for (int column = 1; column <= kScreenColumns; ++column) {
      screen_.At(kScreenRows, column) = Cell{' ', colours_};
    }
    screen_.marks.Mark(kScreenRows);
  }
}

void Console::DrawFunctionKeyLine() {
  for (int column = 1; column <= kScreenColumns; ++column) {
    screen_.At(kScreenRows, column) = Cell{' ', colours_};
  }
  for (int key = 1; key <= 9; ++key) {
    // Only the character is set, which keeps the colours just filled in. Key 9 lands in column 65;
    // 10 needs two cells and is written separately.
    screen_.At(kScreenRows, 1 + (key - 1) * 8).character = static_cast<std::uint8_t>('0' + key);
  }
  screen_.At(kScreenRows, 73).character = '1';
  screen_.At(kScreenRows, 74).character = '0';
  screen_.marks.Mark(kScreenRows);
}

void Console::RunWithTerminalRestored(const std::function<void()>& child) {
  const std::optional<Position> after = host_.RunWithTerminalRestored(screen_, child);
  if (!after) return;
  // The child's position may lie outside the 80 by 25 cells, so it is brought inside before At can
  // use it as an index.
  screen_.cursor_row = std::clamp(after->row, 1, kScreenRows);
  screen_.cursor_column = std::clamp(after->column, 1, kScreenColumns);
  waiting_ = false;
}

}  // namespace dornake
