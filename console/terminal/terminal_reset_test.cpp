#include "console/terminal/terminal_reset.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <sstream>

#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

using testing::Printable;

TEST(TerminalResetTest, TheCursorStyleReportIsTakenOnlyWhenItNamesAStyle) {
  struct Case {
    const char* text;
    std::optional<int> style;
  };
  const Case cases[] = {
      {"1$r2 q", 2},
      {"0$r6 q", 6},  // xterm has given either validity digit
      {"$r4 q", 4},
      {"1$r0 q", 0},
      {"0$r", std::nullopt},
      {"1$r7 q", std::nullopt},
      {"1$r2 m", std::nullopt},
      {"1$r12 q", std::nullopt},
      {"+r6b6b=1b5b41", std::nullopt},  // an answer to another request
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FoundTerminal found;
    TakeStatusReport(c.text, found);
    EXPECT_EQ(found.cursor_style, c.style);
  }
}

TEST(TerminalResetTest, ModeReportsSayWhetherTheCursorBlinksAndIsShown) {
  FoundTerminal found;
  TakeModeReport(12, 2, found);
  TakeModeReport(25, 1, found);
  TakeModeReport(7, 2, found);  // not a mode the program changes
  EXPECT_EQ(found, (FoundTerminal{std::nullopt, false, true}));
  TakeModeReport(12, 0, found);  // not recognised: not known
  TakeModeReport(25, 4, found);  // permanently reset
  EXPECT_EQ(found, (FoundTerminal{std::nullopt, std::nullopt, false}));
}

TEST(TerminalResetTest, TheEndGivesBackWhatTheTerminalSaidItHad) {
  TerminalTraits xterm;
  TerminalTraits linux_console;
  linux_console.cursor_style = CursorStyle::LinuxConsole;
  TerminalTraits vt100;
  vt100.cursor_style = CursorStyle::None;
  vt100.cursor_visibility = false;
  TerminalTraits screen;
  screen.cursor_style = CursorStyle::VeryVisible;
  TerminalTraits tmux;
  tmux.keypad_application = true;
  struct Case {
    const char* name;
    const TerminalTraits& traits;
    FoundTerminal found;
    std::string reset;
  };
  const Case cases[] = {
      {"no answer", xterm, {}, "\x1b[m\x1b[0 q\x1b[?25h"},
      // The blink mode only where the style doesn't set it so.
      {"steady bar, no blink", xterm, {6, false, true}, "\x1b[m\x1b[6 q\x1b[?25h"},
      {"blinking block", xterm, {1, true, true}, "\x1b[m\x1b[1 q\x1b[?25h"},
      {"steady bar, blinking", xterm, {6, true, true}, "\x1b[m\x1b[6 q\x1b[?12h\x1b[?25h"},
      {"blinking underline, steady", xterm, {3, false, true}, "\x1b[m\x1b[3 q\x1b[?12l\x1b[?25h"},
      {"default style, steady", xterm, {0, false, true}, "\x1b[m\x1b[0 q\x1b[?12l\x1b[?25h"},
      {"no style, blinking", xterm, {std::nullopt, true, true}, "\x1b[m\x1b[0 q\x1b[?12h\x1b[?25h"},
      {"cursor hidden", xterm, {2, std::nullopt, false}, "\x1b[m\x1b[2 q\x1b[?25l"},
      {"Linux console", linux_console, {}, "\x1b[m\x1b[?0c\x1b[?25h"},
      {"VT100", vt100, {}, "\x1b[m"},
      {"GNU screen", screen, {}, "\x1b[m\x1b[34h\x1b[?25h"},
      {"tmux", tmux, {6, false, true}, "\x1b[m\x1b[6 q\x1b[?25h\x1b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Printable(ResetSequence(c.traits, c.found)), Printable(c.reset));
  }
}

TEST(TerminalResetTest, OnlyATerminalThatTakesDecscusrIsAsked) {
  TerminalTraits traits;
  EXPECT_FALSE(TerminalQueries(traits).empty());
  EXPECT_TRUE(TerminalQueries(traits).ends_with("\x1b[c")) << "the device attributes come last";
  for (CursorStyle style : {CursorStyle::None, CursorStyle::LinuxConsole, CursorStyle::VeryVisible}) {
    traits.cursor_style = style;
    EXPECT_EQ(TerminalQueries(traits), "");
  }
}

// What a terminal emulator (libvterm) shows of the cursor and the pen after some bytes.
class ResetEmulator {
 public:
  ResetEmulator() : vt_(vterm_new(25, 80)) {
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &ResetEmulator::OnProperty;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~ResetEmulator() { vterm_free(vt_); }
  ResetEmulator(const ResetEmulator&) = delete;
  ResetEmulator& operator=(const ResetEmulator&) = delete;

  // The cursor's shape, blink and visibility, and the look of a character written now.
  std::string After(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_input_write(vt_, "x", 1);
    vterm_screen_flush_damage(screen_);
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{0, 0}, &cell);
    std::ostringstream state;
    state << "shape " << shape_ << " blink " << blink_ << " visible " << visible_ << " pen "
          << VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) << VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)
          << cell.attrs.bold << cell.attrs.blink << cell.attrs.reverse << cell.attrs.underline;
    return state.str();
  }

 private:
  static int OnProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<ResetEmulator*>(user);
    if (property == VTERM_PROP_CURSORSHAPE) self->shape_ = value->number;
    if (property == VTERM_PROP_CURSORBLINK) self->blink_ = value->boolean;
    if (property == VTERM_PROP_CURSORVISIBLE) self->visible_ = value->boolean;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  int shape_ = 0;
  bool blink_ = false;
  bool visible_ = true;
};

// The reset spelled out in full: every part of what the terminal said it had, sent again.
std::string ResetInFull(const TerminalTraits& traits, const FoundTerminal& found) {
  std::string reset = "\x1b[0m";
  if (traits.cursor_style == CursorStyle::Decscusr) {
    reset += "\x1b[" + std::to_string(found.cursor_style.value_or(0)) + " q";
    if (found.cursor_blinks) reset += *found.cursor_blinks ? "\x1b[?12h" : "\x1b[?12l";
  }
  if (traits.cursor_style == CursorStyle::LinuxConsole) reset += "\x1b[?0c";
  if (traits.cursor_visibility) reset += found.cursor_shown == false ? "\x1b[?25l" : "\x1b[?25h";
  return reset;
}

// The reset leaves out what another of its parts sets already; on every kind of terminal,
// for every answer, a terminal shows the same after it as after the reset in full, and on
// one that takes DECSCUSR the cursor as the user had it.
TEST(TerminalResetTest, TheShortResetLeavesTheTerminalAsTheFullOneDoes) {
  TerminalTraits xterm;
  TerminalTraits linux_console;
  linux_console.cursor_style = CursorStyle::LinuxConsole;
  TerminalTraits vt220;
  vt220.cursor_style = CursorStyle::None;
  TerminalTraits vt100 = vt220;
  vt100.cursor_visibility = false;
  // What the run left: the insert cursor, hidden, in blinking blue on cyan.
  constexpr std::string_view kLeftByTheRun = "\x1b[1 q\x1b[?25l\x1b[5;34;46m";
  const std::vector<std::optional<bool>> answers{std::nullopt, true, false};
  for (const TerminalTraits* traits : {&xterm, &linux_console, &vt220, &vt100}) {
    for (int style = -1; style <= 6; ++style) {
      for (const std::optional<bool>& blinks : answers) {
        for (const std::optional<bool>& shown : answers) {
          FoundTerminal found{style < 0 ? std::nullopt : std::optional<int>(style), blinks, shown};
          const std::string reset = ResetSequence(*traits, found);
          SCOPED_TRACE(Printable(reset));
          // The user's own cursor, as the answers describe it.
          std::string users;
          if (style >= 0) users += "\x1b[" + std::to_string(style) + " q";
          if (blinks) users += *blinks ? "\x1b[?12h" : "\x1b[?12l";
          if (shown == false) users += "\x1b[?25l";
          ResetEmulator shortened;
          ResetEmulator full;
          ResetEmulator as_found;
          const std::string after = shortened.After(users + std::string(kLeftByTheRun) + reset);
          EXPECT_EQ(after,
                    full.After(users + std::string(kLeftByTheRun) + ResetInFull(*traits, found)));
          if (traits == &xterm && style >= 0) {
            EXPECT_EQ(after, as_found.After(users)) << "the cursor as the user had it";
          }
          EXPECT_LE(reset.size(), ResetInFull(*traits, found).size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace dornake
