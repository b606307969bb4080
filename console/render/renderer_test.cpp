#include "console/render/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

// Foreground, then background, in the PC's numbering: 1 is blue and 3 is cyan, which go out as SGR
// 34 and 46.
constexpr ColourPair kBlueOnCyan{1, 3};
constexpr ColourPair kBlackOnCyan{0, 3};

// Control bytes shown as text, so that a failing case prints readably.
std::string Visible(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    // Where char is signed, a UTF-8 byte such as 0xe2 would be negative, pass for a control byte
    // below and index before the digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      shown += "\\e";
    } else if (byte < 0x20) {
      // Two hex digits, high half first: a backspace, 8, becomes \x08. The std::string around the
      // first digit makes the + join text instead of moving a pointer.
      shown +=
          "\\x" + std::string(1, "0123456789abcdef"[byte >> 4]) + "0123456789abcdef"[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

Screen Filled(ColourPair colours) {
  Screen screen;
  screen.cells.fill(Cell{' ', colours});
  return screen;
}

// The text must fit in its row, as the column just counts on: 66 characters from column 15 end
// exactly at 80. The screen's cursor stays where it was; the cases move it with At.
void Put(Screen& screen, int row, int column, std::string_view text,
         ColourPair colours = kBlueOnCyan) {
  for (char c : text) screen.At(row, column++) = Cell{static_cast<std::uint8_t>(c), colours};
}

// Blue on cyan, "AB" at row 9 from column 43, the cursor after it as an underline.
Screen Entry() {
  Screen screen = Filled(kBlueOnCyan);
  Put(screen, 9, 43, "AB");
  screen.cursor_row = 9;
  screen.cursor_column = 45;
  screen.cursor_shape = CursorShape::Underline;
  return screen;
}

// Takes the screen by value, so a base such as blank_hidden can serve several cases without one
// change leaking into the next.
Screen With(Screen screen, const std::function<void(Screen&)>& change) {
  change(screen);
  return screen;
}

void At(Screen& screen, int row, int column) {
  screen.cursor_row = row;
  screen.cursor_column = column;
}

// Blue on cyan, an entry of 20 characters at row 9 from column 43, the cursor shown at
// `column`.
Screen Text20(int column) {
  Screen screen = Filled(kBlueOnCyan);
  Put(screen, 9, 43, "ABCDEFGHIJKLMNOPQRST");
  At(screen, 9, column);
  screen.cursor_shape = CursorShape::Underline;
  return screen;
}

Screen Blank20() {
  Screen screen = Filled(kBlueOnCyan);
  screen.cursor_shape = CursorShape::Underline;
  return screen;
}

// One step from a known terminal to a new screen. The last screen of `before` is what the terminal
// shows when the measured render starts, and its cursor is where the first move starts from.
struct Case {
  const char* name;
  std::vector<Screen> before;  // rendered first, their output dropped
  Screen after;
  std::string expected;
  TerminalTraits traits = {};
};

TerminalTraits VeryVisibleOnly() {
  TerminalTraits traits;
  traits.cursor_style = CursorStyle::VeryVisible;
  return traits;
}

TEST(RendererTest, SendsOnlyWhatChangedInItsShortestForm) {
  TerminalTraits rows24;
  rows24.rows = 24;
  TerminalTraits ascii;
  ascii.utf8 = false;
  TerminalTraits truecolor;
  truecolor.colours = ColourDepth::Direct;
  TerminalTraits wide;
  wide.width = 100;
  TerminalTraits wraps_at_once;  // am without xenl, as ansi and cons25
  wraps_at_once.margin_glitch = false;
  TerminalTraits no_shifts;
  no_shifts.insert_characters = false;
  no_shifts.delete_characters = false;
  const Screen blank_hidden = With(Filled(kBlueOnCyan), [](Screen& s) {
    Put(s, 9, 43, "AB");
    At(s, 21, 1);
  });

  const std::vector<Case> cases = {
      {"appended character",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C");
              At(s, 9, 46);
            }),
       "C"},
      {"typed over",
       {With(Entry(), [](Screen& s) { At(s, 9, 44); })},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 44, "x");
              At(s, 9, 45);
            }),
       "x"},
      {"left is a backspace", {Entry()}, With(Entry(), [](Screen& s) { At(s, 9, 44); }), "\b"},
      {"right rewrites the character passed",
       {With(Entry(), [](Screen& s) { At(s, 9, 43); })},
       With(Entry(), [](Screen& s) { At(s, 9, 44); }),
       "A"},
      {"right over a glyph of three bytes is CUF",
       {With(Entry(),
             [](Screen& s) {
               s.At(9, 43).character = 1;
               At(s, 9, 43);
             })},
       With(Entry(),
            [](Screen& s) {
              s.At(9, 43).character = 1;
              At(s, 9, 44);
            }),
       "\x1b[C"},
      {"one cell far away, and back",
       {Entry()},
       With(Entry(), [](Screen& s) { Put(s, 20, 10, "Z"); }),
       "\x1b[20;10HZ\x1b[9;45H"},
      {"a cell cleared behind the cursor is written, not erased",
       {Entry()},
       With(Entry(), [](Screen& s) { Put(s, 9, 43, " "); }),
       "\b\b B"},
      {"foreground only",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {7, 3});
              At(s, 9, 46);
            }),
       "\x1b[37mC"},
      {"background only",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {1, 0});
              At(s, 9, 46);
            }),
       "\x1b[40mC"},
      {"both colours",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {7, 0});
              At(s, 9, 46);
            }),
       "\x1b[37;40mC"},
      {"bright foreground; background 11 is cyan, as the entry's",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {9, 11});
              At(s, 9, 46);
            }),
       "\x1b[94mC"},
      {"brown is ANSI yellow",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {6, 3});
              At(s, 9, 46);
            }),
       "\x1b[33mC"},
      {"blinking foreground",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {17, 3});
              At(s, 9, 46);
            }),
       "\x1b[5mC"},
      {"blink switched off",
       {With(Entry(),
             [](Screen& s) {
               Put(s, 9, 45, "C", {17, 3});
               At(s, 9, 46);
             })},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {17, 3});
              Put(s, 9, 46, "D");
              At(s, 9, 47);
            }),
       "\x1b[25mD"},
      {"24-bit colours",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 45, "C", {7, 3});
              At(s, 9, 46);
            }),
       "\x1b[38;2;170;170;170mC",
       truecolor},
      {"clear in other colours is one erase",
       {Entry()},
       With(Filled({7, 0}), [](Screen& s) { At(s, 1, 1); }),
       "\x1b[?25l\x1b[37;40m\x1b[2J"},
      {"ESC in a cell is its glyph",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              s.At(9, 45).character = 27;
              At(s, 9, 46);
            }),
       "\u2190"},
      {"BEL in a cell is its glyph",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              s.At(9, 45).character = 7;
              At(s, 9, 46);
            }),
       "\u2022"},
      {"byte 0 is a space",
       {Entry()},
       With(Entry(), [](Screen& s) { s.At(9, 44).character = 0; }),
       "\b "},
      {"bytes above 126 are glyphs",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              s.At(9, 45).character = 0x82;
              At(s, 9, 46);
            }),
       "\u00e9"},
      {"not UTF-8: bytes outside 32 to 126 are '?'",
       {Entry()},
       With(Entry(),
            [](Screen& s) {
              s.At(9, 45).character = 0x82;
              s.At(9, 46).character = 27;
              At(s, 9, 47);
            }),
       "??",
       ascii},
      {"24 rows: row 25 is not shown",
       {Entry()},
       With(Entry(), [](Screen& s) { Put(s, 25, 1, "Z"); }),
       "",
       rows24},
      {"24 rows: a cursor on row 25 stays on row 24",
       {Entry()},
       With(Entry(), [](Screen& s) { At(s, 25, 43); }),
       "\x1b[15B\b\b",
       rows24},
      {"bottom right cell, then an absolute move back",
       {Entry()},
       With(Entry(), [](Screen& s) { Put(s, 25, 80, "Z"); }),
       "\x1b[25;80HZ\x1b[9;45H"},
      {"column 80, then CR LF to the next row",
       {With(Entry(), [](Screen& s) { At(s, 9, 80); })},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 80, "x");
              At(s, 10, 1);
            }),
       "x\r\n"},
      {"am without xenl: column 80, then an absolute move, not CR LF",
       {With(Entry(), [](Screen& s) { At(s, 9, 80); })},
       With(Entry(),
            [](Screen& s) {
              Put(s, 9, 80, "x");
              At(s, 10, 1);
            }),
       "x\x1b[10H",
       wraps_at_once},
      {"am without xenl: the last cell written to its left and pushed into place",
       {Entry()},
       With(Entry(), [](Screen& s) { Put(s, 25, 79, "YZ"); }),
       "\x1b[25;79HY\bZ\b\x1b[@Y\x1b[9;45H",
       wraps_at_once},
      {"a run of blanks to the end of the row is EL",
       {With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q')); })},
       blank_hidden,
       "\x1b[46D\x1b[K"},
      {"a run of blanks inside a row is ECH",
       {With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q') + "|"); })},
       With(blank_hidden, [](Screen& s) { Put(s, 20, 61, "|"); }),
       "\x1b[47D\x1b[46X"},
      // The terminal shows the erased cells as blanks, the last one too: the same text
      // again is written in full.
      {"a run of blanks erased by ECH, then the same text again",
       {With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q') + "|"); }),
        With(blank_hidden, [](Screen& s) { Put(s, 20, 61, "|"); })},
       With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q') + "|"); }),
       std::string(46, 'Q')},
      {"a run of blanks erased by EL, then the same text again",
       {With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q')); }), blank_hidden},
       With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q')); }),
       std::string(46, 'Q')},
      // Beyond column 80 the terminal keeps the colour of the first erase: a row's end
      // blank in another colour is erased by ECH, which stops at column 80, not by EL.
      {"a wide terminal: blanks in a new colour to the row's end are not EL",
       {With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q')); })},
       With(blank_hidden,
            [](Screen& s) {
              Put(s, 20, 15, std::string(66, ' '), {1, 1});
            }),
       "\x1b[46D\x1b[44m\x1b[66X",
       wide},
      {"a wide terminal: blanks in the first erase's colour to the row's end are EL",
       {With(blank_hidden, [](Screen& s) { Put(s, 20, 15, std::string(46, 'Q')); })},
       blank_hidden,
       "\x1b[46D\x1b[K",
       wide},
      {"a character inserted in a text is an insert and the character",
       {Text20(46)},
       With(Blank20(),
            [](Screen& s) {
              Put(s, 9, 43, "ABCxDEFGHIJKLMNOPQRST");
              At(s, 9, 47);
            }),
       "\x1b[@x"},
      {"a character deleted from a text is a delete",
       {Text20(46)},
       With(Blank20(),
            [](Screen& s) {
              Put(s, 9, 43, "ABCEFGHIJKLMNOPQRST");
              At(s, 9, 46);
            }),
       "\x1b[P"},
      {"without insert and delete in the entry, the cells are written",
       {Text20(46)},
       With(Blank20(),
            [](Screen& s) {
              Put(s, 9, 43, "ABCEFGHIJKLMNOPQRST");
              At(s, 9, 46);
            }),
       "EFGHIJKLMNOPQRST \x1b[17D",
       no_shifts},
      {"a text of several rows erased, nothing below it: one erase to the end",
       {With(Entry(),
             [](Screen& s) {
               Put(s, 16, 43, std::string(38, 'Q'));
               for (int row = 17; row <= 19; ++row) Put(s, row, 1, std::string(80, 'Q'));
               At(s, 16, 43);
             })},
       With(Entry(), [](Screen& s) { At(s, 16, 43); }),
       "\x1b[J"},
      // Nothing lies beyond an 80x25 terminal: the erase is sent in any colour.
      {"rows below blanked in a new colour: one erase to the end in it",
       {With(Entry(),
             [](Screen& s) {
               for (int row = 17; row <= 19; ++row) Put(s, row, 1, std::string(80, 'Q'));
             })},
       With(Entry(),
            [](Screen& s) {
              for (int row = 17; row <= 25; ++row) Put(s, row, 1, std::string(80, ' '), {1, 1});
            }),
       "\x1b[17H\x1b[44m\x1b[J\x1b[9;45H"},
      // Five blanks written, then CUF 5 (9 bytes), cost as much as ECH 5, then CUF 10: the
      // blanks are written.
      {"blanks that cost as much to erase as to write are written",
       {With(Entry(),
             [](Screen& s) {
               Put(s, 9, 43, "QQQQQ");
               Put(s, 9, 53, "Y");
               At(s, 9, 43);
             })},
       With(Blank20(),
            [](Screen& s) {
              Put(s, 9, 53, "Z");
              At(s, 9, 54);
            }),
       "     \x1b[5CZ"},
      // The blank between A and B is shown in blue, wanted in black: both look the same
      // on cyan, so writing it again in white is a move of one byte.
      {"a blank shown in another foreground is written over as a move",
       {With(Filled(kBlueOnCyan),
             [](Screen& s) {
               Put(s, 9, 43, "A B", {7, 3});
               s.At(9, 44).colours = kBlueOnCyan;
               At(s, 9, 43);
               s.cursor_shape = CursorShape::Underline;
             })},
       With(Filled(kBlueOnCyan),
            [](Screen& s) {
              Put(s, 9, 43, "A B", {7, 3});
              s.At(9, 44).colours = kBlackOnCyan;
              At(s, 9, 46);
              s.cursor_shape = CursorShape::Underline;
            }),
       "A B"},
      // The diff and an erase of the whole screen both take 15 bytes here: the diff,
      // which leaves the terminal's state as it is, is kept.
      {"an erase of the screen that costs as much as the diff is not sent",
       {With(Filled(kBlueOnCyan),
             [](Screen& s) {
               Put(s, 1, 50, std::string(31, 'U'), {7, 0});
               Put(s, 2, 1, std::string(10, 'C'), kBlackOnCyan);
               At(s, 3, 44);
               s.cursor_shape = CursorShape::Underline;
             })},
       With(Blank20(), [](Screen& s) { At(s, 1, 51); }),
       "\x1b[;50H\x1b[34m\x1b[J "},
      {"a blank under the shown cursor takes its own foreground, the cursor's colour",
       {With(Filled({15, 1}),
             [](Screen& s) {
               At(s, 5, 10);
               s.cursor_shape = CursorShape::Block;
             })},
       With(Filled({15, 1}),
            [](Screen& s) {
              Put(s, 5, 10, " ", {1, 1});
              At(s, 5, 10);
              s.cursor_shape = CursorShape::Block;
            }),
       "\x1b[34m \b"},
      {"blanks in another foreground are passed over",
       {With(Entry(),
             [](Screen& s) {
               Put(s, 25, 1, std::string(80, ' '), {7, 3});
             })},
       With(Entry(),
            [](Screen& s) {
              Put(s, 25, 1, "1       2", {0, 3});
            }),
       "\x1b[25H\x1b[30m1\x1b[7C2\x1b[9;45H"},
      {"cursor shape only",
       {Entry()},
       With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Block; }),
       "\x1b[1 q"},
      {"cursor hidden",
       {Entry()},
       With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Hidden; }),
       "\x1b[?25l"},
      {"cursor shown again in the shape it had",
       {Entry(), With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Hidden; })},
       Entry(),
       "\x1b[?25h"},
      {"nothing changed", {Entry()}, Entry(), ""},
      // GNU screen can't set the shape: insert mode has its very visible cursor.
      {"insert mode where only a very visible cursor can be had",
       {Entry()},
       With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Block; }),
       "\x1b[34l",
       VeryVisibleOnly()},
      {"overwrite mode again: the normal cursor",
       {Entry(), With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Block; })},
       Entry(),
       "\x1b[34h",
       VeryVisibleOnly()},
      {"hidden in insert mode, shown again in overwrite mode",
       {With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Block; }),
        With(Entry(), [](Screen& s) { s.cursor_shape = CursorShape::Hidden; })},
       Entry(),
       "\x1b[34h\x1b[?25h",
       VeryVisibleOnly()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer renderer(c.traits);
    std::string dropped;
    for (const Screen& screen : c.before) renderer.Render(screen, dropped);
    std::string out;
    renderer.Render(c.after, out);
    EXPECT_EQ(Visible(out), Visible(c.expected));
  }
}

TEST(RendererTest, FirstDrawSetsEverythingExplicitly) {
  Screen screen = Filled(kBlackOnCyan);
  Put(screen, 5, 27, "AB");
  // The cursor is hidden, so its place costs no move and the expected bytes end with the text.
  At(screen, 6, 1);
  Renderer renderer;
  std::string out;
  renderer.Render(screen, out);
  // Black on cyan is the pair of nearly all the blanks, so the screen is cleared in it and just
  // "AB" is written after. The leading 0 resets attributes, as nothing is known yet of the
  // terminal's state.
  EXPECT_EQ(Visible(out), Visible("\x1b[?25l\x1b[0;30;46m\x1b[2J\x1b[5;27H\x1b[34mAB"));

  // Erased in the terminal's default colours: every cell is written after the erase.
  TerminalTraits no_erase;
  // An erase no longer yields cyan cells, so neither EL nor ECH may stand in for blanks. The
  // search for "X" works because no cell of this screen holds that letter.
  no_erase.background_erase = false;
  Renderer writer(no_erase);
  std::string written;
  writer.Render(screen, written);
  EXPECT_TRUE(written.starts_with("\x1b[?25l\x1b[2J")) << Visible(written.substr(0, 20));
  EXPECT_EQ(written.find("\x1b[K"), std::string::npos);
  EXPECT_EQ(written.find("X"), std::string::npos);
  // At least one byte for each of the 2000 cells.
  EXPECT_GE(written.size(), std::size_t{25 * 80});
}

TEST(RendererTest, InvalidateDrawsEverythingAgain) {
  Screen screen = Entry();
  // A renderer that has drawn nothing gives the bytes to match, so the check holds without
  // spelling them out.
  Renderer fresh;
  std::string first;
  fresh.Render(screen, first);

  Renderer renderer;
  std::string out;
  renderer.Render(screen, out);
  renderer.Invalidate();
  out.clear();
  renderer.Render(screen, out);
  EXPECT_EQ(Visible(out), Visible(first));

  TerminalTraits rows24;
  rows24.rows = 24;
  renderer.SetTraits(rows24);  // a resize: nothing shown is known any more
  out.clear();
  renderer.Render(screen, out);
  // A whole-screen erase is enough to show that it started over; an unchanged screen would
  // otherwise send nothing.
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

// Inside tmux the keypad is in application mode while the program has the terminal: set
// with the first draw and with every draw after the content was lost, given back for a
// child.
TEST(RendererTest, TheKeypadIsInApplicationModeWhereTheTraitsSaySo) {
  TerminalTraits tmux;
  tmux.keypad_application = true;
  Renderer renderer(tmux);
  std::string out;
  renderer.Render(Entry(), out);
  EXPECT_TRUE(out.starts_with("\x1b=")) << Visible(out);
  out.clear();
  renderer.Render(With(Entry(), [](Screen& s) { Put(s, 9, 43, "x"); }), out);
  EXPECT_EQ(out.find("\x1b="), std::string::npos) << "set once: " << Visible(out);
  out.clear();
  renderer.ShowCursorForChild(Entry(), out);
  EXPECT_TRUE(out.ends_with("\x1b>")) << Visible(out);
  renderer.Invalidate();
  out.clear();
  renderer.Render(Entry(), out);
  EXPECT_TRUE(out.starts_with("\x1b=")) << Visible(out);

  Renderer elsewhere;
  out.clear();
  elsewhere.Render(Entry(), out);
  elsewhere.ShowCursorForChild(Entry(), out);
  EXPECT_EQ(out.find("\x1b="), std::string::npos) << Visible(out);
  EXPECT_EQ(out.find("\x1b>"), std::string::npos) << Visible(out);
}

TEST(RendererTest, ChildGetsTheCursorOnItsCellInTheCellsColours) {
  // The cursor waits beyond column 80 after the last character: the child must start on
  // the cell itself, so the move is made even though the terminal shows it there.
  Screen screen = With(Filled(kBlackOnCyan), [](Screen& s) {
    Put(s, 9, 80, "x");
    At(s, 9, 80);
  });
  Renderer renderer;
  std::string out;
  renderer.Render(screen, out);
  out.clear();
  // The carriage return ends the wait at the margin, and 79 to the right of column 1 is column 80.
  // The x left its own colours set, so none are sent. The child gets a visible underline cursor
  // although the screen's is hidden.
  renderer.ShowCursorForChild(screen, out);
  EXPECT_EQ(Visible(out), Visible("\r\x1b[79C\x1b[3 q\x1b[?25h"));

  // The cursor is already shown in its shape, so only the move and the black foreground remain to
  // be sent.
  At(screen, 10, 1);  // on a black-on-cyan blank: the child writes black on cyan
  out.clear();
  renderer.ShowCursorForChild(screen, out);
  EXPECT_EQ(Visible(out), Visible("\r\n\x1b[30m"));
}

// The entry line's typing, through the console model: every key its own render.
TEST(RendererTest, TypingCostsOneByteAKey) {
  testing::ScriptedHost host;
  Console console(host);
  console.SetColour(0, 3);
  console.Clear();
  console.SetColour(1, 3);
  console.Locate(9, 21);
  // The prompt has 22 characters, so the entry starts at column 43 and the 38 keys below fill it
  // up to column 80.
  console.Write(" 1 - Company Name   : ");
  console.ShowCursor(CursorShape::Underline);
  Renderer renderer;
  std::string out;
  renderer.Render(console.screen(), out);

  std::size_t total = 0;
  for (int key = 0; key < 38; ++key) {
    // The letters start again at a after z, since 38 keys are more than the alphabet has.
    console.PutCharacter(static_cast<std::uint8_t>('a' + key % 26));
    if (console.Waiting()) {  // what the entry line does after column 80
      console.LineEnd();
      console.PutCharacter(' ');
      console.Locate(10, 1);
    }
    // Emptied before each render, so that its size is the cost of this key alone.
    out.clear();
    renderer.Render(console.screen(), out);
    SCOPED_TRACE(::testing::Message() << "key " << key << ": " << Visible(out));
    // The character in column 80, then CR LF to the next row (the terminal's own wrap is
    // not relied on), the blank and the cursor back on it.
    EXPECT_LE(out.size(), key < 37 ? 1u : 5u);
    total += out.size();
  }
  // 37 keys of one byte and a last one of five make 42 bytes, and 42 / 38 is about 1.105.
  EXPECT_LE(static_cast<double>(total) / 38, 1.11);

  // Starts the arrow steps from a known place inside the typed text; the bytes of this move are
  // dropped, not measured.
  console.Locate(9, 60);
  renderer.Render(console.screen(), out);
  for (int step = 0; step < 10; ++step) {
    // Five steps left to column 55, then five right, back to 60. A step left is a backspace; a
    // step right may rewrite the letter or use the 3-byte cursor-right sequence.
    const bool left = step < 5;
    console.Locate(9, console.Column() + (left ? -1 : 1));
    out.clear();
    renderer.Render(console.screen(), out);
    SCOPED_TRACE(::testing::Message()
                 << (left ? "left " : "right ") << step << ": " << Visible(out));
    EXPECT_LE(out.size(), left ? 1u : 3u);
  }
}

}  // namespace
}  // namespace dornake
