/*
 * Builds a list of steps that draw the form, type into it, write the screen's last cells and
 * change the window's size. The changes keep no state of their own: position and colour live in
 * the console passed in. So the steps must run in order on one console, as some type on from where
 * the step before left the cursor. Resize steps only carry numbers; applying them is left to the
 * caller.
 */
#include "console/testing/form_steps.h"

#include <algorithm>

namespace dornake::testing {

namespace {

constexpr int kLabelColumn = 21;
constexpr int kValueColumn = 43;

void DrawForm(Console& console) {
  console.SetColour(0, 3);
  console.Clear();
  console.SetColour(1, 3);
  console.Locate(2, 30);
  console.Write("DORNAKE  SETUP");
  for (int n = 1; n <= 8; ++n) {
    // Setting 1 is on row 7, setting 2 on row 9, setting 8 on row 21. The steps below name these
    // rows outright and must change along with this.
    console.Locate(5 + n * 2, kLabelColumn);
    console.Write(" " + std::to_string(n) + " - Setting          : ");
    // Long values fill the row to column 80; the last reaches the next row.
    const int length = n == 3 ? 38 : n == 8 ? 60 : 10;
    console.SetColour(7, 0);
    for (int i = 0; i < length; ++i) console.PutCharacter(static_cast<std::uint8_t>('A' + i % 26));
    console.SetColour(1, 3);
  }
  console.SetFunctionKeyLine(true);
}

// Types `count` characters from the cursor as the entry line does: after column 80 the
// next row goes on from column 1.
void Type(Console& console, int count, char first) {
  for (int i = 0; i < count; ++i) {
    // The codes start again after 26 characters, not after 'z': from 'k' (107) they run up to 132.
    console.PutCharacter(static_cast<std::uint8_t>(first + i % 26));
    if (console.Waiting()) {
      console.LineEnd();
      console.PutCharacter(' ');
      // Back to column 1 after the space, so the next character typed takes the start of the row.
      console.Locate(console.Row(), 1);
    }
  }
}

// The function-key line off, row 25 blank to its last cell.
void BlankLastRow(Console& console) {
  console.SetFunctionKeyLine(false);
  console.SetColour(1, 3);
  console.Locate(25, 1);
  // 79 spaces leave column 80 to a write of its own, the one that fills the last cell of the
  // screen.
  console.WriteSpaces(79);
  console.PutCharacter(' ');
}

FormStep Change(std::string what, std::function<void(Console&)> change) {
  return FormStep{std::move(what), std::move(change)};
}

FormStep Resize(std::string what, int rows, int columns) {
  return FormStep{std::move(what), nullptr, rows, columns};
}

}  // namespace

TerminalTraits Resized(TerminalTraits traits, int rows, int columns) {
  // `rows` and `columns` are what the model can use, `height` and `width` the whole window. With a
  // screen of 25 by 80, a window of 30 by 100 gives 25, 80, 30 and 100.
  traits.rows = std::min(rows, kScreenRows);
  traits.columns = std::min(columns, kScreenColumns);
  traits.height = rows;
  traits.width = columns;
  return traits;
}

std::vector<FormStep> FormSteps() {
  std::vector<FormStep> steps = {
      Change("the form", DrawForm),
      Change("an entry on setting 1, the cursor shown",
             [](Console& console) {
               console.Locate(7, kValueColumn);
               console.ShowCursor(CursorShape::Underline);
             }),
  };
  // Twenty steps of six make 120 characters from column 43: 38 to column 80, 80 on the next row
  // and 2 on the row after. The seventh step crosses the edge in its middle, after two characters.
  for (int key = 0; key < 120; key += 6) {
    steps.push_back(Change("six characters typed", [](Console& c) { Type(c, 6, 'a'); }));
  }
  steps.push_back(Change("the last cell of the screen written", [](Console& console) {
    console.SetColour(7, 0);
    console.Locate(25, 79);
    console.PutCharacter('Y');
    console.PutCharacter('Z');
    // Takes the cursor back to the entry, away from the last cell just written.
    console.Locate(7, kValueColumn);
  }));
  steps.push_back(Resize("24 rows", 24, 80));
  steps.push_back(Change("the form again", DrawForm));
  steps.push_back(Change("an entry on setting 8, to column 80", [](Console& console) {
    console.Locate(21, kValueColumn);
    console.ShowCursor(CursorShape::Block);
    console.SetColour(7, 0);
    // 43 + 38 - 1 = 80: the entry ends exactly in the last column.
    Type(console, 38, 'k');
  }));
  steps.push_back(Resize("100 columns, 30 rows", 30, 100));
  steps.push_back(Change("the form again", DrawForm));
  steps.push_back(Change("the last row blank to its end", BlankLastRow));
  steps.push_back(Resize("80x25 again", 25, 80));
  steps.push_back(Change("the form again", DrawForm));
  steps.push_back(Change("the last row blank, an entry on setting 2", [](Console& console) {
    BlankLastRow(console);
    console.Locate(9, kValueColumn);
    console.ShowCursor(CursorShape::Underline);
  }));
  steps.push_back(Change("an entry typed over to column 80 and back", [](Console& console) {
    console.SetColour(7, 0);
    // Starts where the step before put the cursor, row 9, column 43: 38 characters fill that row
    // and two go on to row 10, before the cursor returns to row 9.
    Type(console, 40, 'q');
    console.Locate(9, 60);
  }));
  steps.push_back(Change("the form ended", [](Console& console) {
    console.ShowCursor(CursorShape::Hidden);
    console.SetColour(7, 0);
    console.Clear();
  }));
  return steps;
}

}  // namespace dornake::testing
