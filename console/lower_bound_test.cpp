/*
 * Checks the bound from two sides. The table compares exact counts for small screens, each
 * expected value written as a sum of erase, moves, colour changes and text. The other test draws a
 * whole form through Console, renders it with a new Renderer and limits the output to 1.25 times
 * the bound.
 */
#include "console/lower_bound.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "console/renderer.h"
#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

// Starting from one pair everywhere keeps it the most common blank after a few cells are
// overwritten, so the cost of the erase stays the same from case to case.
Screen Filled(ColourPair colours) {
  Screen screen;
  screen.cells.fill(Cell{' ', colours});
  return screen;
}

void Put(Screen& screen, int row, int column, std::string_view text, ColourPair colours) {
  for (char c : text) screen.At(row, column++) = Cell{static_cast<std::uint8_t>(c), colours};
}

struct BoundCase {
  const char* name;
  std::function<Screen()> screen;
  std::size_t expected;
  int rows = 25;
};

TEST(LowerBoundTest, CountsOneEraseAndEachRunOfText) {
  constexpr ColourPair kBlack{0, 3};
  constexpr ColourPair kBlue{1, 3};
  // "ESC[0;30;46m" and "ESC[2J"
  constexpr std::size_t kErase = 10 + 4;
  const BoundCase cases[] = {
      {"blank", [&] { return Filled(kBlack); }, kErase},
      {"one run: CUP, colour, text",
       [&] {
         // The move is "ESC[5;27H", 7 bytes. Both pairs share background 3, so the colour change
         // is the foreground alone, "ESC[34m", 5 bytes.
         Screen s = Filled(kBlack);
         Put(s, 5, 27, "AB", kBlue);
         return s;
       },
       kErase + 7 + 5 + 2},
      {"a second run on the row: CUF from the end of the first",
       [&] {
         // "AB" leaves the cursor at column 29, and 40 - 29 = 11 makes the move "ESC[11C", 5
         // bytes. The colours are already set and cost nothing.
         Screen s = Filled(kBlack);
         Put(s, 5, 27, "AB", kBlue);
         Put(s, 5, 40, "CD", kBlue);
         return s;
       },
       kErase + 7 + 5 + 2 + 5 + 2},
      {"a colour change inside a run",
       [&] {
         // "C" lands where "AB" ended, so it continues the run without a move and adds only
         // "ESC[37m" and itself.
         Screen s = Filled(kBlack);
         Put(s, 5, 27, "AB", kBlue);
         Put(s, 5, 29, "C", {7, 3});
         return s;
       },
       kErase + 7 + 5 + 2 + 5 + 1},
      {"a glyph of three bytes",
       [&] {
         // The glyph keeps the blank's colours, so just the move home, "ESC[H", and its three
         // UTF-8 bytes are added.
         Screen s = Filled(kBlack);
         s.At(1, 1).character = 1;
         return s;
       },
       kErase + 3 + 3},
      {"blanks in other colours are text",
       [&] {
         // Only blanks in the erased pair can be skipped. These two differ, so they cost the move
         // "ESC[2H", a colour change and two spaces.
         Screen s = Filled(kBlack);
         Put(s, 2, 1, "  ", kBlue);
         return s;
       },
       kErase + 4 + 5 + 2},
      {"no blank cell: no erase",
       [&] {
         // Without an erase the first cell pays for the full colour sequence of 10 bytes, and all
         // 2000 cells are written: 3 + 10 + 2000 + 48 = 2061.
         Screen s;
         s.cells.fill(Cell{'X', kBlue});
         return s;
       },
       3 + 10 + 25 * 80 + 24 * 2},  // each row after the first: CR LF
      {"24 rows: row 25 not counted",
       [&] {
         Screen s = Filled(kBlack);
         Put(s, 25, 1, "ABC", kBlue);
         return s;
       },
       kErase, 24},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalTraits traits;
    traits.rows = c.rows;
    EXPECT_EQ(LowerBoundBytes(c.screen(), traits), c.expected);
  }
}

// The form as the setup program draws it, with a typical set of settings.
Screen Form() {
  testing::ScriptedHost host;
  Console console(host);
  console.SetColour(0, 3);
  console.Clear();
  console.SetColour(1, 3);
  console.Locate(5, 27);
  console.WriteLine(" DORNAKE SETUP PROGRAM  v 1.0 ");
  const char* const labels[] = {
      " 1 - Company Name   : ",       " 2 - Street Address : ",
      " 3 - City           : ",       " 4 - State Zip (FL 34208) : ",
      " 5 - Company Phone Number : ", " 6 - First Invoice Number : ",
      " 7 - Tax Percent   (.07)  : ", " 8 - Checks payable to who: ",
  };
  const char* const values[] = {
      "Dornake Lawn & Garden Supply",
      "1428 Tamiami Trail",
      "Bradenton",
      "FL 34208",
      "(941) 555-0142",
      "1001",
      ".07",
      "Dornake Lawn & Garden Supply",
  };
  for (int n = 0; n < 8; ++n) {
    console.Locate(9 + n, n < 3 ? 21 : 15);
    console.Write(labels[n]);
    console.WriteLine(values[n]);
  }
  return console.screen();
}

TEST(LowerBoundTest, FirstDrawOfTheFormIsWithinAQuarterOfTheBound) {
  for (bool truecolor : {false, true}) {
    SCOPED_TRACE(truecolor ? "24-bit colours" : "16 colours");
    TerminalTraits traits;
    traits.truecolor = truecolor;
    const Screen form = Form();
    // A new renderer has no earlier frame to build on, so this is the full draw that the bound
    // describes.
    Renderer renderer(traits);
    std::string out;
    renderer.Render(form, out);
    const std::size_t bound = LowerBoundBytes(form, traits);
    EXPECT_LE(static_cast<double>(out.size()), 1.25 * static_cast<double>(bound))
        << out.size() << " bytes against a bound of " << bound;
  }
}

}  // namespace
}  // namespace dornake
