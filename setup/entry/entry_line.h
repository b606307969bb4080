#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/model/console.h"

namespace dornake {

// One entry line while it is typed: its text, the cursor's index in it, insert mode,
// and the cell where it began. Every edit brings the screen up to date at once, but
// only the cells it changed: from the first changed character to the last, plus the
// cells the text no longer reaches, which are blanked. Character i stands i cells
// after the origin, running on from column 1 of the following rows; when the line runs
// past row 24 the rows scroll and the origin moves up with them.
class EntryLine {
 public:
  static constexpr int kMaxLength = 255;

  // The line begins at the console's cursor; nothing is written.
  explicit EntryLine(Console& console);

  const std::string& text() const { return text_; }
  int length() const { return static_cast<int>(text_.size()); }
  int cursor() const { return cursor_; }
  bool insert() const { return insert_; }
  void SetInsert(bool on) { insert_ = on; }

  // Whether typing `count` characters would leave the cursor at the end of the text.
  bool AtEndAfter(int count) const;
  // Types `characters` at the cursor, inserting or overwriting. False, and nothing
  // changed, when the text would pass 255 characters.
  bool Type(std::string_view characters);
  void Backspace();
  void Delete();
  void EraseAll();
  void EraseToEnd();
  // Puts the cursor on index `index` (0 to the length).
  void MoveTo(int index);
  int WordLeft() const;
  int WordRight() const;
  // The cursor to the end of the text, the cells from the cursor on written again;
  // the console's cursor is left just after the last character (waiting beyond
  // column 80 if it stands there), where the words of a run's end go.
  void MoveToEnd();

 private:
  int LengthAfter(int count) const;
  std::uint8_t CharacterAt(int index) const;
  Position CellOf(int index) const;
  bool BelowLine(Position cell) const;
  void LocateAt(int index);
  void Put(std::uint8_t character);
  // Writes the cells of indexes first to end - 1 (spaces beyond the text), then shows
  // the cursor on the cell of its index.
  void Show(int first, int end);
  void PlaceCursor(int written_end);

  Console& console_;
  std::string text_;
  int cursor_ = 0;
  bool insert_ = false;
  Position origin_;
};

}  // namespace dornake
