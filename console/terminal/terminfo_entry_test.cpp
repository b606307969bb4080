/*
 * Checks the path from a TERM name to renderer traits: LoadTerminfo fetches the entry, and
 * TraitsFromTerminfo combines it with the name and the surroundings into the fields compared here.
 * The tests of real terminals read the system's database, so their rows hold only where those
 * entries are installed. The tests of padding and of other forms build a TerminfoEntry by hand and
 * need no database. Nothing is shared between tests, and the environment isn't set: TERM's value
 * and the surroundings are passed as arguments.
 */
#include "console/terminal/terminfo_entry.h"

#include <gtest/gtest.h>

namespace dornake {
namespace {

// What the renderer makes of real entries of the system's terminfo database.
TEST(TerminfoEntryTest, TraitsComeFromTheEntryOfTerm) {
  struct Case {
    const char* term;
    TerminalSurroundings surroundings;
    ColourDepth colours;
    ScreenErase screen_erase;
    bool erase_line;
    bool erase_characters;
    bool cursor_visibility;
    CursorStyle cursor_style;
    bool background_erase;
    // Defaulted because only the vt100 row differs; it alone spells out a last value.
    bool shifts = true;  // insert- and delete-character
  };
  // A const object without an initializer compiles only while every member of TerminalSurroundings
  // has a default of its own.
  const TerminalSurroundings plain;
  TerminalSurroundings tmux;
  tmux.tmux = true;
  TerminalSurroundings truecolor;
  truecolor.truecolor = true;
  TerminalSurroundings in_screen;
  in_screen.background_erase = false;
  using enum ColourDepth;
  // CursorStyle can't be brought in by a second using enum: both enumerations have a None, and the
  // names would clash. Hence these constants, and CursorStyle::None written in full.
  constexpr CursorStyle Decscusr = CursorStyle::Decscusr;
  constexpr CursorStyle LinuxConsole = CursorStyle::LinuxConsole;
  constexpr CursorStyle VeryVisible = CursorStyle::VeryVisible;
  // Rows that share a TERM isolate the surroundings: xterm-256color goes from Sixteen to Direct
  // with truecolor, and loses only background_erase with in_screen. The screen rows show the same
  // for tmux: VeryVisible without it, Decscusr with it.
  const Case cases[] = {
      {"xterm-256color", plain, Sixteen, ScreenErase::Whole, true, true, true, Decscusr, true},
      {"xterm", plain, Eight, ScreenErase::Whole, true, true, true, Decscusr, true},
      {"xterm-256color", truecolor, Direct, ScreenErase::Whole, true, true, true, Decscusr, true},
      {"xterm-direct", plain, Direct, ScreenErase::Whole, true, true, true, Decscusr, true},
      {"vt100", plain, None, ScreenErase::HomeToEnd, true, false, false, CursorStyle::None, true,
       false},
      {"vt220", plain, None, ScreenErase::HomeToEnd, true, true, true, CursorStyle::None, true},
      {"linux", plain, Eight, ScreenErase::HomeToEnd, true, true, true, LinuxConsole, true},
      {"screen", plain, Eight, ScreenErase::HomeToEnd, true, false, true, VeryVisible, false},
      {"screen-256color-bce", plain, Sixteen, ScreenErase::HomeToEnd, true, false, true,
       VeryVisible, true},
      {"screen-256color", tmux, Sixteen, ScreenErase::HomeToEnd, true, false, true, Decscusr, true},
      {"xterm-256color", in_screen, Sixteen, ScreenErase::Whole, true, true, true, Decscusr, false},
      {"tmux-256color", tmux, Sixteen, ScreenErase::HomeToEnd, true, false, true, Decscusr, true},
      {"rxvt-unicode-256color", plain, Sixteen, ScreenErase::Whole, true, true, true, Decscusr,
       true},
      {"xterm-kitty", plain, Direct, ScreenErase::Whole, true, true, true, Decscusr, false},
      {"mlterm", plain, Eight, ScreenErase::Whole, true, true, true, Decscusr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "TERM=" << c.term << (c.surroundings.tmux ? " in tmux" : "")
                 << (c.surroundings.truecolor ? " COLORTERM=truecolor" : ""));
    const std::optional<TerminfoEntry> entry = LoadTerminfo(c.term);
    // Checked apart from the traits because a missing entry yields an xterm's traits, so the plain
    // xterm-256color row could pass without any entry having been read.
    ASSERT_TRUE(entry.has_value()) << "the entry is missing from the database";
    const std::optional<TerminalTraits> traits = TraitsFromTerminfo(entry, c.term, c.surroundings);
    ASSERT_TRUE(traits.has_value());
    EXPECT_EQ(traits->colours, c.colours);
    EXPECT_EQ(traits->screen_erase, c.screen_erase);
    EXPECT_EQ(traits->erase_line, c.erase_line);
    EXPECT_EQ(traits->erase_characters, c.erase_characters);
    EXPECT_EQ(traits->cursor_visibility, c.cursor_visibility);
    EXPECT_EQ(traits->cursor_style, c.cursor_style);
    EXPECT_EQ(traits->background_erase, c.background_erase);
    // Expected of every row, so it has no column in the table.
    EXPECT_TRUE(traits->erase_to_end);
    EXPECT_EQ(traits->insert_characters, c.shifts);
    EXPECT_EQ(traits->delete_characters, c.shifts);
  }
}

TEST(TerminfoEntryTest, ATerminalWithoutAnsiCursorAddressingCantShowTheScreen) {
  for (const char* term : {"dumb", "vt52", "adm3a"}) {
    SCOPED_TRACE(term);
    const std::optional<TerminfoEntry> entry = LoadTerminfo(term);
    // The entry must be there for the next check to mean anything: no value has to come from the
    // entry's cursor addressing, since a missing entry would give traits.
    ASSERT_TRUE(entry.has_value());
    EXPECT_FALSE(TraitsFromTerminfo(entry, term, {}).has_value());
  }
}

TEST(TerminfoEntryTest, ATermTheDatabaseLacksGetsAnXtermsTraits) {
  for (const char* term : {"", "no-such-terminal-anywhere"}) {
    SCOPED_TRACE(term);
    const std::optional<TerminfoEntry> entry = LoadTerminfo(term);
    EXPECT_FALSE(entry.has_value());
    TerminalSurroundings in_screen;
    // Cleared to show that the surroundings still count when there is no entry: the fallback's
    // background_erase must come out false.
    in_screen.background_erase = false;
    const std::optional<TerminalTraits> traits = TraitsFromTerminfo(entry, term, in_screen);
    ASSERT_TRUE(traits.has_value());
    EXPECT_EQ(traits->cursor_style, CursorStyle::Decscusr);
    // The fallback matches the xterm-256color row of the first test, not the plain xterm one,
    // which has Eight.
    EXPECT_EQ(traits->colours, ColourDepth::Sixteen);
    EXPECT_TRUE(traits->erase_characters);
    EXPECT_FALSE(traits->background_erase);
  }
}

// What TERM and the surroundings tell of a terminal beside its entry. tmux, and only tmux,
// wants the keypad in application mode: whatever TERM it gives its panes, and through ssh
// under a TERM of its own. qterminal, under an xterm's TERM, fills what a delete frees in
// its default colours: a delete's fill is trusted only where TERM names a terminal known to
// fill it right, until the terminal's answers show it is one that follows xterm.
TEST(TerminfoEntryTest, KeypadModeAndTheDeletesFillByTermAndSurroundings) {
  TerminalSurroundings tmux;
  tmux.tmux = true;
  const struct {
    const char* term;
    TerminalSurroundings surroundings;
    // Either sign of tmux is enough: the surroundings under an unknown TERM, or a tmux TERM with
    // default surroundings.
    bool keypad_application;
    // The surroundings can override the name here too: xterm-256color is false alone and true in
    // tmux.
    bool delete_fill_trusted;
  } cases[] = {
      {"screen-256color", tmux, true, true},
      {"tmux-256color", {}, true, true},
      {"no-such-terminal", tmux, true, true},
      {"no-such-terminal", {}, false, false},
      {"xterm-256color", {}, false, false},
      {"xterm-256color", tmux, true, true},
      {"screen", {}, false, true},
      {"linux", {}, false, true},
      {"st-256color", {}, false, true},
      {"rxvt-unicode-256color", {}, false, true},
      {"vt220", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.term << (c.surroundings.tmux ? " in tmux" : ""));
    // The entry isn't asserted as in the first test, because the no-such-terminal rows have none
    // and must still get traits.
    const std::optional<TerminalTraits> traits =
        TraitsFromTerminfo(LoadTerminfo(c.term), c.term, c.surroundings);
    ASSERT_TRUE(traits.has_value());
    EXPECT_EQ(traits->keypad_application, c.keypad_application);
    EXPECT_EQ(traits->delete_fill_trusted, c.delete_fill_trusted);
  }
}

// Padding is for real serial lines; the capabilities are compared without it.
TEST(TerminfoEntryTest, PaddingIsNoPartOfACapability) {
  TerminfoEntry entry;
  // Each padded string must match as if it ended before "$<": "\x1b[K$<3/>" counts as "\x1b[K". If
  // the padding on cup were not ignored, there would be no traits at all.
  entry.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH$<5>"},
                   {"el", "\x1b[K$<3/>"},
                   {"clear", "\x1b[H\x1b[2J$<50>"},
                   {"ech", "\x1b[%p1%dX"}};
  const std::optional<TerminalTraits> traits = TraitsFromTerminfo(entry, "vt100", {});
  ASSERT_TRUE(traits.has_value());
  EXPECT_TRUE(traits->erase_line);
  EXPECT_EQ(traits->screen_erase, ScreenErase::Whole);
  EXPECT_TRUE(traits->erase_characters);
  // The entry has no civis, so this stays false; an entry that exists isn't filled up from the
  // xterm fallback.
  EXPECT_FALSE(traits->cursor_visibility);
}

// A capability the entry has, but in another form than the one the renderer sends, gives
// no trait: only the sequence itself does.
TEST(TerminfoEntryTest, ACapabilityOfAnotherFormIsNoTrait) {
  struct Case {
    const char* civis;
    const char* ech;
    bool cursor_visibility;
    bool erase_characters;
  };
  // The second row shows that more may follow the wanted sequence: civis still counts with
  // "\x1b[?1c" after "\x1b[?25l". In the third, "\x1b[?1c" alone doesn't count, nor does an ech
  // ending in P instead of X.
  const Case cases[] = {
      {"\x1b[?25l", "\x1b[%p1%dX", true, true},
      {"\x1b[?25l\x1b[?1c", "\x1b[%p1%dX$<2>", true, true},
      {"\x1b[?1c", "\x1b[%p1%dP", false, false},
      {nullptr, nullptr, false, false},
  };
  for (const Case& c : cases) {
    // Adding 1 skips the leading ESC, so "\x1b[?1c" is shown as "[?1c" in a failure message.
    SCOPED_TRACE(::testing::Message() << "civis " << (c.civis ? c.civis + 1 : "none") << ", ech "
                                      << (c.ech ? c.ech + 1 : "none"));
    TerminfoEntry entry;
    // Every row needs an ANSI cup, or TraitsFromTerminfo would give no value and the fields under
    // test couldn't be read.
    entry.strings = {{"cup", "\x1b[%i%p1%d;%p2%dH"}};
    // A null leaves the capability out of the entry; it must not reach emplace, since a
    // std::string can't be made from a null pointer.
    if (c.civis) entry.strings.emplace("civis", c.civis);
    if (c.ech) entry.strings.emplace("ech", c.ech);
    const std::optional<TerminalTraits> traits = TraitsFromTerminfo(entry, "vt220", {});
    ASSERT_TRUE(traits.has_value());
    EXPECT_EQ(traits->cursor_visibility, c.cursor_visibility);
    EXPECT_EQ(traits->erase_characters, c.erase_characters);
  }
}

}  // namespace
}  // namespace dornake
