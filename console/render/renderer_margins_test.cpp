// The renderer on terminals with automatic margins and without the new-line glitch
// (terminfo's am without xenl: ansi, pcansi, cons25), through a model of such a terminal:
// nothing it sends may make the terminal scroll, and after every render the terminal
// shows the model's screen, cursor included, for the form, long values and entries,
// resizes and random changes.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>

#include "console/model/console.h"
#include "console/model/cp437.h"
#include "console/render/palette.h"
#include "console/render/renderer.h"
#include "console/terminal/terminfo_entry.h"
#include "console/testing/form_steps.h"
#include "console/testing/margin_terminal.h"
#include "console/testing/random_changes.h"
#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

using testing::MarginTerminal;

TerminalTraits TraitsOf(const char* term) {
  return TraitsFromTerminfo(LoadTerminfo(term), term, TerminalSurroundings{}).value();
}

using testing::Resized;

char32_t Expected(std::uint8_t byte) {
  if (byte == 0) return U' ';
  const std::string_view glyph = Cp437Glyph(byte);
  const auto at = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(glyph[i]));
  };
  if (glyph.size() == 1) return at(0);
  if (glyph.size() == 2) return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
  return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
}

// The colour index the terminal must hold for a PC colour: its default without colours.
int IndexOf(int pc, ColourDepth depth) {
  return depth == ColourDepth::None ? -1 : AnsiColour(pc);
}

// Where the terminal differs from `model` (at most five places); empty when equal. A
// terminal that can't write its last cell without scrolling keeps what it had there.
std::string Differences(const MarginTerminal& terminal, const Screen& model,
                        const TerminalTraits& traits) {
  std::ostringstream text;
  int found = 0;
  const int rows = std::min(terminal.rows(), kScreenRows);
  const int columns = std::min(terminal.columns(), kScreenColumns);
  for (int row = 1; row <= rows && found < 5; ++row) {
    for (int column = 1; column <= columns && found < 5; ++column) {
      if (!traits.insert_characters && row == terminal.rows() && column == terminal.columns()) {
        continue;
      }
      const ColourPair want = ShownPair(model.At(row, column).colours, traits.colours);
      const char32_t character = Expected(model.At(row, column).character);
      const MarginTerminal::Cell& got = terminal.At(row, column);
      const bool blank = character == U' ' && got.character == U' ';
      const bool same =
          got.character == character && got.attributes == 0 &&
          got.background == IndexOf(want.background, traits.colours) &&
          (blank || (got.foreground == IndexOf(want.foreground & 15, traits.colours) &&
                     got.blink == (traits.colours != ColourDepth::None && Blinks(want))));
      if (same) continue;
      ++found;
      text << "cell " << row << "," << column << ": model U+" << std::hex
           << static_cast<std::uint32_t>(character) << std::dec << " fg " << int{want.foreground}
           << " bg " << int{want.background} << "; terminal U+" << std::hex
           << static_cast<std::uint32_t>(got.character) << std::dec << " fg " << got.foreground
           << " bg " << got.background << "\n";
    }
  }
  const bool shown = model.cursor_shape != CursorShape::Hidden || !traits.cursor_visibility;
  const int row = std::clamp(model.cursor_row, 1, rows);
  const int column = std::clamp(model.cursor_column, 1, columns);
  if (shown && (terminal.cursor_row() != row || terminal.cursor_column() != column)) {
    text << "cursor " << terminal.cursor_row() << "," << terminal.cursor_column() << ", model "
         << row << "," << column << "\n";
  }
  return text.str();
}

// Renders the screen onto the terminal and checks it there; then a second render of the
// same screen must send nothing.
void RenderAndCheck(Renderer& renderer, const Screen& screen, MarginTerminal& terminal) {
  std::string out;
  renderer.Render(screen, out);
  terminal.Feed(out);
  ASSERT_EQ(terminal.scrolled, 0) << "the terminal scrolled";
  ASSERT_TRUE(terminal.unknown.empty()) << terminal.unknown.front();
  ASSERT_EQ(Differences(terminal, screen, renderer.traits()), "");
  std::string again;
  renderer.Render(screen, again);
  ASSERT_EQ(again, "") << "a second render of the same screen sends bytes";
}

TEST(RendererMarginsTest, TerminfoSaysWhichTerminalsHaveNoNewLineGlitch) {
  for (const char* term : {"ansi", "pcansi", "cons25"}) {
    SCOPED_TRACE(term);
    EXPECT_TRUE(TraitsOf(term).automatic_margins);
    EXPECT_FALSE(TraitsOf(term).margin_glitch);
    EXPECT_TRUE(TraitsOf(term).WrapsAtOnce());
  }
  for (const char* term : {"xterm", "linux", "vt100", "screen"}) {
    SCOPED_TRACE(term);
    EXPECT_TRUE(TraitsOf(term).automatic_margins);
    EXPECT_TRUE(TraitsOf(term).margin_glitch);
  }
  // What the last cell can be written with: ansi and cons25 insert characters, pcansi
  // can't, and only cons25 erases in the background colour.
  EXPECT_TRUE(TraitsOf("ansi").insert_characters);
  EXPECT_TRUE(TraitsOf("cons25").insert_characters);
  EXPECT_FALSE(TraitsOf("pcansi").insert_characters);
  EXPECT_TRUE(TraitsOf("cons25").background_erase);
  EXPECT_FALSE(TraitsOf("ansi").background_erase);
}

class RendererMarginsTerminalTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RendererMarginsTerminalTest, TheFormEveryEntryAndEveryResizeExact) {
  TerminalTraits traits = Resized(TraitsOf(GetParam()), 25, 80);
  testing::ScriptedHost host;
  Console console(host);
  MarginTerminal terminal(25, 80, traits.background_erase);
  Renderer renderer(traits);
  for (const testing::FormStep& step : testing::FormSteps()) {
    SCOPED_TRACE(step.what);
    if (step.change) {
      step.change(console);
    } else {
      terminal.Resize(step.rows, step.columns);
      renderer.SetTraits(Resized(traits, step.rows, step.columns));
    }
    RenderAndCheck(renderer, console.screen(), terminal);
  }
}

TEST_P(RendererMarginsTerminalTest, RandomChangesAndResizesExact) {
  const TerminalTraits traits = TraitsOf(GetParam());
  const std::pair<int, int> sizes[] = {{25, 80}, {24, 80}, {30, 100}, {25, 80}};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    testing::ScriptedHost host;
    Console console(host);
    testing::RandomChanges changes(console, seed);
    MarginTerminal terminal(25, 80, traits.background_erase);
    Renderer renderer(Resized(traits, 25, 80));
    std::deque<std::string> recent;
    for (int step = 0; step < 200; ++step) {
      if (step % 50 == 49) {
        const auto [rows, columns] = sizes[(step / 50) % 4];
        terminal.Resize(rows, columns);
        renderer.SetTraits(Resized(traits, rows, columns));
        recent.push_back("resized to " + std::to_string(columns) + "x" + std::to_string(rows));
      }
      for (int n = changes.Uniform(1, 4); n > 0; --n) recent.push_back(changes.Apply());
      while (recent.size() > 12) recent.pop_front();
      std::string context = "seed " + std::to_string(seed) + ", step " + std::to_string(step);
      for (const std::string& change : recent) context += "\n  " + change;
      SCOPED_TRACE(context);
      RenderAndCheck(renderer, console.screen(), terminal);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// A terminal that fills what a delete frees at its margin in its default colours, though
// it erases in the background colour (qterminal): Del and Backspace in a long value keep
// the screen exact, and every cell beyond column 80 and row 25 in the screen's cyan, unless
// the renderer is told to trust the delete's fill, which this terminal doesn't earn.
TEST(RendererMarginsTest, DeletesStayExactWhereTheyFreeCellsInTheDefaultColours) {
  struct Case {
    int rows;
    int columns;
    bool trusted;
    bool exact;
  };
  const Case cases[] = {
      {25, 80, false, true},
      {30, 100, false, true},
      {25, 80, true, false},
      {30, 100, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows
                                      << (c.trusted ? ", the fill trusted" : ""));
    TerminalTraits traits = Resized(TraitsOf("cons25"), c.rows, c.columns);
    traits.delete_fill_trusted = c.trusted;
    testing::ScriptedHost host;
    Console console(host);
    MarginTerminal terminal(c.rows, c.columns, true);
    terminal.deletes_fill_default = true;
    Renderer renderer(traits);
    console.SetColour(0, 3);
    console.Clear();
    console.SetColour(1, 3);
    std::string text = "Dornake Lawn and Garden Supply of Sarasota";
    std::string sent;
    bool exact = true;
    // Each key as the entry line shows it: the text from the cursor written again, the
    // cell it no longer reaches blanked, the cursor on its cell.
    const auto show = [&](std::size_t cursor, int freed) {
      console.Locate(9, 30);
      console.Write(text);
      console.WriteSpaces(freed);
      console.Locate(9, 30 + static_cast<int>(cursor));
      console.ShowCursor(CursorShape::Underline);
      std::string out;
      renderer.Render(console.screen(), out);
      terminal.Feed(out);
      sent += out;
      std::string beyond;
      for (int row = 1; row <= c.rows; ++row) {
        for (int column = row > kScreenRows ? 1 : kScreenColumns + 1; column <= c.columns;
             ++column) {
          const MarginTerminal::Cell& cell = terminal.At(row, column);
          if (cell.character != U' ' || cell.background != AnsiColour(3)) {
            beyond = "cell " + std::to_string(row) + "," + std::to_string(column);
          }
        }
      }
      const std::string differences = Differences(terminal, console.screen(), traits);
      exact = exact && differences.empty() && beyond.empty();
      if (c.exact) {
        EXPECT_EQ(differences, "") << "after " << text;
        EXPECT_EQ(beyond, "") << "not the screen's background, after " << text;
      }
    };
    show(0, 0);
    for (const std::size_t at : {4u, 4u, 10u, 2u}) {  // Del
      text.erase(at, 1);
      show(at, 1);
    }
    for (const std::size_t at : {20u, 19u, 7u}) {  // Backspace, from the cell after
      text.erase(at - 1, 1);
      show(at - 1, 1);
    }
    EXPECT_NE(sent.find("\x1b[P"), std::string::npos) << "no delete was sent: nothing tried";
    EXPECT_EQ(exact, c.exact);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererMarginsTerminalTest,
                         ::testing::Values("ansi", "pcansi", "cons25"));

}  // namespace
}  // namespace dornake
