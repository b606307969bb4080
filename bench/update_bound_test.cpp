/*
 * Holds the byte floor to account in two ways. Hand-built screens and colour pairs have their
 * bytes counted out and must match exactly, so a floor that comes out too low fails as surely as
 * one too high. Random console changes are then rendered and fed to a virtual terminal, whose
 * snapshots before and after give a floor that must not exceed the bytes really sent.
 */
#include "bench/update_bound.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/render/renderer.h"
#include "console/testing/random_changes.h"
#include "console/testing/scripted_host.h"
#include "console/testing/terminal_host_fixture.h"
#include "e2e/harness/pc_colour.h"
#include "e2e/harness/virtual_terminal.h"

namespace dornake::bench {
namespace {

using e2e::kDefaultColour;
using e2e::ScreenSnapshot;

// PC colour numbers, not SGR digits: as a foreground 1 is sent as 34, and as a background 3 is
// sent as 46.
constexpr int kBlue = 1;
constexpr int kCyan = 3;

// The entry line's screen: a cyan form with one text in blue, the cursor shown.
ScreenSnapshot Form(const std::string& text, int cursor_column) {
  // The text starts at column 43 of 80, so 38 characters fill row 9 exactly to its end; the erase
  // cases rely on that.
  ScreenSnapshot screen(25, 80);
  screen.Fill(kBlue, kCyan);
  screen.Put(9, 43, text, kBlue, kCyan);
  screen.cursor = {9, cursor_column};
  screen.cursor_visible = true;
  screen.cursor_shape = e2e::TerminalCursorShape::Underline;
  // The pen already has the text's colours, so a case that writes more blue on cyan pays for its
  // characters and moves alone.
  screen.pen_foreground = kBlue;
  screen.pen_background = kCyan;
  return screen;
}

// `expected` covers cells, cursor and bells together, since the cases call the bound with its
// default parts.
struct UpdateCase {
  std::string name;
  std::function<ScreenSnapshot()> before;
  std::function<ScreenSnapshot()> after;
  std::size_t expected;
};

TEST(UpdateLowerBoundTest, CountsTheCheapestWayToEachScreen) {
  const std::vector<UpdateCase> cases = {
      {"nothing changes", [] { return Form("abc", 46); }, [] { return Form("abc", 46); }, 0},
      {"a character appended: the character alone", [] { return Form("abc", 46); },
       [] { return Form("abcd", 47); }, 1},
      {"the cursor one left: BS", [] { return Form("abc", 46); }, [] { return Form("abc", 45); },
       1},
      {"the cursor one right over a shown character: written again", [] { return Form("abc", 45); },
       [] { return Form("abc", 46); }, 1},
      {"the cursor 20 left: CUB with its count", [] { return Form(std::string(20, 'x'), 63); },
       [] { return Form(std::string(20, 'x'), 43); }, 5},
      {"38 characters erased to the row's end: a move and one EL",
       [] {
         // From row 10, column 1 the cheapest way to the text is ESC[9;43H, 7 bytes; ESC[A and
         // ESC[42C would take 8. The erase leaves the cursor at column 43, where the final screen
         // wants it, so no closing move is added.
         ScreenSnapshot s = Form(std::string(38, 'x'), 1);
         s.cursor = {10, 1};
         return s;
       },
       [] { return Form("", 43); }, 7 + 3},
      {"a character inserted into a text: ICH and the character",
       [] { return Form("ABCDEFGHIJKLMNOPQRST", 46); },
       [] { return Form("ABCxDEFGHIJKLMNOPQRST", 47); }, 3 + 1},
      {"a character deleted from a text: DCH", [] { return Form("ABCDEFGHIJKLMNOPQRST", 46); },
       [] { return Form("ABCEFGHIJKLMNOPQRST", 46); }, 3},
      {"a text of three rows erased, the rows below blank: a move and one ED",
       [] {
         // Rows 10 and 11 are filled to the last column so that the blank end of the wanted screen
         // reaches back over several changed rows. One erase then pays for all of them, where row
         // by row each would add its own move and erase.
         ScreenSnapshot s = Form(std::string(38, 'x'), 1);
         for (int row = 10; row <= 11; ++row) s.Put(row, 1, std::string(80, 'x'), kBlue, kCyan);
         s.cursor = {12, 1};
         return s;
       },
       [] { return Form("", 43); }, 7 + 3},
      {"3 cells blanked inside the row: ECH, the cursor staying", [] { return Form("abcdef", 43); },
       [] {
         // ECH wins because the cursor stays put: three spaces are a byte shorter than ESC[3X, but
         // end at column 47, four cells from the final column, for 1 + 3 + 4 = 8 bytes instead of
         // 6.
         ScreenSnapshot s = Form("abcdef", 43);
         s.Put(9, 44, "   ");
         return s;
       },
       1 + 4 + 1},  // to column 44 by rewriting "a", ECH 3, back by BS
      {"a character in another colour: only the foreground changes", [] { return Form("abc", 46); },
       [] {
         // The screen's pen stays blue though the last character is drawn in 7. The bound reads
         // the final pen only when both its colours are the default, so no change back is counted.
         ScreenSnapshot s = Form("abc", 47);
         s.Put(9, 46, "d", 7, kCyan);
         return s;
       },
       5 + 1},
      {"a bell and the cursor hidden", [] { return Form("abc", 46); },
       [] {
         ScreenSnapshot s = Form("abc", 46);
         s.bells = 1;
         // A hidden cursor needs no final move and no shape, which leaves the 6 bytes of ESC[?25l
         // and one for the bell.
         s.cursor_visible = false;
         return s;
       },
       1 + 6},
      {"the insert cursor: its shape", [] { return Form("abc", 46); },
       [] {
         ScreenSnapshot s = Form("abc", 46);
         s.cursor_shape = e2e::TerminalCursorShape::Block;
         return s;
       },
       5},
      {"handed back: the terminal's own colours", [] { return Form("abc", 46); },
       [] {
         ScreenSnapshot s = Form("abc", 46);
         s.pen_foreground = kDefaultColour;
         s.pen_background = kDefaultColour;
         return s;
       },
       3},
      {"cleared in another colour: one SGR and one ED", [] { return Form("abc", 46); },
       [] {
         ScreenSnapshot s(25, 80);
         s.Fill(7, 0);
         // The cursor keeps its old cell because ESC[2J does not move it; any other cell would add
         // a move to the 9 bytes.
         s.cursor = {9, 46};
         s.cursor_visible = true;
         s.cursor_shape = e2e::TerminalCursorShape::Underline;
         s.pen_foreground = 7;
         s.pen_background = 0;
         return s;
       },
       5 + 4},  // ESC[40m ESC[2J: a blank's foreground cannot be seen
  };
  for (const UpdateCase& test : cases) {
    EXPECT_EQ(UpdateLowerBound(test.before(), test.after()), test.expected) << test.name;
  }
}

TEST(UpdateLowerBoundTest, AFullDrawErasesThenWritesEachRun) {
  ScreenSnapshot form(25, 80);
  // The blanks' foreground 0 costs nothing. The erase's colour change takes the foreground of the
  // first text instead, so "AB" and "CD" need no SGR of their own.
  form.Fill(0, kCyan);
  form.Put(5, 27, "AB", kBlue, kCyan);
  form.Put(5, 40, "CD", kBlue, kCyan);
  form.Put(9, 1, "E", 7, kCyan);
  form.cursor = {9, 2};
  form.cursor_visible = true;
  form.cursor_shape = e2e::TerminalCursorShape::Underline;
  form.pen_foreground = 7;
  form.pen_background = kCyan;
  // ESC[34;46m ESC[2J, ESC[5;27H AB, ESC[11C CD, ESC[9H ESC[37m E; the cursor is where E
  // left it, and is shown (ESC[?25h) in its shape (ESC[3 q).
  EXPECT_EQ(FullDrawLowerBound(form), 8 + 4 + 7 + 2 + 5 + 2 + 4 + 5 + 1 + 6 + 5);
  ScreenSnapshot blank(25, 80);
  blank.Fill(0, kCyan);
  blank.cursor = {1, 1};
  // With the cursor hidden, neither a move to its cell nor its shape is counted, and with no text
  // on the screen the SGR carries only the background.
  blank.cursor_visible = false;
  blank.pen_foreground = 0;
  blank.pen_background = kCyan;
  // ESC[46m ESC[2J, the cursor hidden (ESC[?25l) wherever it is.
  EXPECT_EQ(FullDrawLowerBound(blank), 5 + 4 + 6);
}

struct ColourCase {
  std::optional<PenColours> from;
  PenColours to;
  std::size_t expected;  // the SGR sequence
};

// The cheaper of two forms is expected: only the changed parameters, or a reset followed by what
// is not default. From 7/0 to both defaults, ESC[39;49m takes 8 bytes and ESC[m 3; to default/0,
// the reset form ESC[;40m takes 6, so ESC[39m wins with 5.
TEST(ColourChangeBytesTest, SendsOnlyWhatChanges) {
  const ColourCase cases[] = {
      {PenColours{1, 3}, {1, 3}, 0},
      {PenColours{kDefaultColour, kDefaultColour}, {1, 3}, 8},  // ESC[34;46m
      {PenColours{1, 3}, {7, 3}, 5},                            // ESC[37m
      {PenColours{1, 3}, {1, 0}, 5},                            // ESC[40m
      {PenColours{1, 3}, {14, 3}, 5},                           // ESC[93m
      {PenColours{1, 3}, {1, 11}, 6},                           // ESC[106m
      {PenColours{7, 0}, {kDefaultColour, kDefaultColour}, 3},  // ESC[m
      {PenColours{7, 0}, {kDefaultColour, 0}, 5},               // ESC[39m
      {std::nullopt, {0, 3}, 8},                                // ESC[30;46m
  };
  for (const ColourCase& test : cases) {
    EXPECT_EQ(ColourChangeBytes(test.from, test.to), test.expected)
        << "from "
        << (test.from ? std::to_string(test.from->foreground) + "/" +
                            std::to_string(test.from->background)
                      : "unknown")
        << " to " << test.to.foreground << "/" << test.to.background;
  }
}

// Whatever the renderer sends to bring the terminal from one screen to the next, the
// bound must not be above it: it is a floor. (The renderer never scrolls the terminal,
// which the bound does not credit.)
TEST(UpdateLowerBoundTest, NeverAboveWhatTheRendererSends) {
  // Each seed gets its own console, terminal and renderer, which then live through all 150 steps,
  // so every update starts from the screen the one before left.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    testing::ScriptedHost host;
    Console console(host);
    testing::RandomChanges changes(console, seed);
    e2e::VirtualTerminal terminal({25, 80});
    Renderer renderer;
    std::string replies;
    for (int step = 0; step < 150; ++step) {
      std::string applied;
      for (int n = changes.Uniform(1, 3); n > 0; --n) applied += changes.Apply() + "; ";
      // Taken before the output is fed, or the terminal would already show the new screen and the
      // bound would compare it with itself.
      const ScreenSnapshot before = terminal.Snapshot();
      std::string out;
      renderer.Render(console.screen(), out);
      terminal.Feed(out, replies);
      // The first step passes no earlier screen, so its floor is that of a full draw onto unknown
      // content, including showing or hiding the cursor.
      const std::size_t bound =
          UpdateLowerBound(step == 0 ? std::nullopt : std::optional(before), terminal.Snapshot());
      // Stops at the first failure, printing the changes applied, the bytes sent and both screens;
      // the seed and step are enough to find the update again.
      ASSERT_LE(bound, out.size()) << "seed " << seed << ", step " << step << ": " << applied
                                   << "\nsent: " << testing::Printable(out) << "\nbefore:\n"
                                   << before.Dump() << "\nafter:\n"
                                   << terminal.Snapshot().Dump();
    }
  }
}

}  // namespace
}  // namespace dornake::bench
