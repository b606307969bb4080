/*
 * Keeps the text of an entry line and the screen in step. Each edit changes text_ and cursor_
 * first and then calls Show with the range of cells to write, which may reach past the text to
 * blank cells it has left. Put and Show move origin_ up whenever writing scrolls the screen, and
 * CellOf relies on that to turn an index into a cell.
 */
#include "setup/entry/entry_line.h"

#include <algorithm>

namespace dornake {

namespace {

// Bytes above 127 are not word characters, so an accented letter divides a word.
bool IsWordCharacter(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

EntryLine::EntryLine(Console& console)
    : console_(console), origin_{console.Row(), console.Column()} {
  text_.reserve(kMaxLength + 1);
}

// With length 5, cursor 3 and count 4, inserting gives 9 and overwriting gives 7.
int EntryLine::LengthAfter(int count) const {
  return insert_ ? length() + count : std::max(length(), cursor_ + count);
}

bool EntryLine::AtEndAfter(int count) const {
  return cursor_ + count == LengthAfter(count);
}

bool EntryLine::Type(std::string_view characters) {
  const int count = static_cast<int>(characters.size());
  const int new_length = LengthAfter(count);
  if (new_length > kMaxLength) return false;
  const int first = cursor_;
  const auto at = static_cast<std::size_t>(cursor_);
  if (insert_) {
    text_.insert(at, characters);
  } else {
    // Only characters that exist are replaced; the rest extend the text. "XY" at index 2 of "abc"
    // replaces one character and gives "abXY".
    text_.replace(at, std::min(characters.size(), text_.size() - at), characters);
  }
  cursor_ += count;
  // Inserting shifts the whole tail, so it is redrawn to the new end; overwriting changes only the
  // typed cells.
  Show(first, insert_ ? new_length : cursor_);
  return true;
}

void EntryLine::Backspace() {
  if (text_.empty()) return;
  if (cursor_ == 0) {
    Delete();
    return;
  }
  const int old_length = length();
  --cursor_;
  text_.erase(static_cast<std::size_t>(cursor_), 1);
  // The old length is one past the new text, so the last cell written is the blank over the
  // vacated one.
  Show(cursor_, old_length);
}

void EntryLine::Delete() {
  if (cursor_ == length()) return;
  const int old_length = length();
  text_.erase(static_cast<std::size_t>(cursor_), 1);
  Show(cursor_, old_length);
}

void EntryLine::EraseAll() {
  const int old_length = length();
  text_.clear();
  cursor_ = 0;
  Show(0, old_length);
}

void EntryLine::EraseToEnd() {
  const int old_length = length();
  text_.resize(static_cast<std::size_t>(cursor_));
  Show(cursor_, old_length);
}

void EntryLine::MoveTo(int index) {
  cursor_ = std::clamp(index, 0, length());
  PlaceCursor(-1);
}

int EntryLine::WordLeft() const {
  int i = cursor_;
  while (i > 0 && !IsWordCharacter(CharacterAt(i - 1))) --i;
  while (i > 0 && IsWordCharacter(CharacterAt(i - 1))) --i;
  return i;
}

int EntryLine::WordRight() const {
  int i = cursor_;
  while (i < length() && IsWordCharacter(CharacterAt(i))) ++i;
  while (i < length() && !IsWordCharacter(CharacterAt(i))) ++i;
  return i;
}

void EntryLine::MoveToEnd() {
  int from = cursor_;
  if (from > 0 && from == length() && BelowLine(CellOf(from))) --from;
  LocateAt(from);
  for (int i = from; i < length(); ++i) Put(CharacterAt(i));
  cursor_ = length();
}

std::uint8_t EntryLine::CharacterAt(int index) const {
  return index < length() ? static_cast<std::uint8_t>(text_[static_cast<std::size_t>(index)])
                          : std::uint8_t{' '};
}

Position EntryLine::CellOf(int index) const {
  // From column 43, index 38 gives 42 + 38 = 80, which is column 1 of the next row.
  const int cell = (origin_.column - 1) + index;
  return Position{origin_.row + cell / kScreenColumns, cell % kScreenColumns + 1};
}

// A cell on a row that the screen has not scrolled up to yet.
bool EntryLine::BelowLine(Position cell) const {
  // The max keeps a line that begins below the scroll region from counting its own first row as
  // out of reach.
  return cell.row > std::max(kScrollRegionBottom, origin_.row);
}

void EntryLine::LocateAt(int index) {
  const Position cell = CellOf(index);
  console_.Locate(cell.row, cell.column);
}

void EntryLine::Put(std::uint8_t character) {
  // A character after column 80 of row 24 makes a line end that scrolls the line up.
  if (console_.Waiting() && console_.Row() >= kScrollRegionBottom) --origin_.row;
  console_.PutCharacter(character);
}

void EntryLine::Show(int first, int end) {
  if (first < end) {
    LocateAt(first);
    // The text as one run, then the blanks past its end.
    const int text_end = std::min(end, length());
    if (first < text_end) {
      // PutCharacters returns how many rows the run scrolled, and the origin must follow or later
      // cells would be located too low.
      origin_.row -= console_.PutCharacters(std::string_view(text_).substr(
          static_cast<std::size_t>(first), static_cast<std::size_t>(text_end - first)));
    }
    for (int i = std::max(first, text_end); i < end; ++i) Put(CharacterAt(i));
  }
  PlaceCursor(first < end ? end : -1);
}

void EntryLine::PlaceCursor(int written_end) {
  // The cursor is never left waiting beyond column 80: the cell of its index, on the
  // next row, is written at once.
  if (written_end == cursor_ && console_.Waiting()) {
    Put(CharacterAt(cursor_));
  } else if (cursor_ > 0 && BelowLine(CellOf(cursor_))) {
    // The cursor's row is not on the screen yet, so the character before it is written again to
    // reach the row's end, and the next Put brings the new row up.
    LocateAt(cursor_ - 1);
    Put(CharacterAt(cursor_ - 1));
    Put(CharacterAt(cursor_));
  }
  // Comes last because Put may have moved the origin, which changes the cell of the index.
  LocateAt(cursor_);
}

}  // namespace dornake
