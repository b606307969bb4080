// The renderer's output fed into a real terminal emulator (libvterm) of the terminal's
// size, whose screen must then equal the model cell for cell (as far as the terminal is
// wide and tall), colours, cursor and its shape included, after random runs of changes
// to the model; nothing may show beyond the model's 80 columns and 25 rows, and nothing
// may be sent that the terminal's traits lack.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "console/model/console.h"
#include "console/model/cp437.h"
#include "console/render/renderer.h"
#include "console/terminal/terminfo_entry.h"
#include "console/testing/form_steps.h"
#include "console/testing/random_changes.h"
#include "console/testing/scripted_host.h"

namespace dornake {
namespace {

// The PC's colours as the emulator must end up with them.
constexpr std::array<int, 16> kAnsiIndex{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// The same sixteen colours as RGB, in PC order and not ANSI order: entry 1 is {0, 0, 170}, blue,
// where kAnsiIndex sends 1 to 4. Entry 6 has its green halved to 85, so it is brown and not dark
// yellow.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kVga{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// Takes one character of one, two or three bytes; whatever is neither one nor two long is read as
// three, so `bytes` must not be empty. E2 96 88 gives 0x2000 + 0x580 + 0x08 = U+2588.
char32_t DecodeUtf8(std::string_view bytes) {
  const auto byte = [&](std::size_t i) {
    // Through unsigned char first: where char is signed, a byte from 0x80 up would otherwise widen
    // with its high bits set and spoil the sums below.
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
  };
  if (bytes.size() == 1) return byte(0);
  if (bytes.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

// What a model byte must look like on the terminal. Byte 0 shows as a space, printable ASCII as
// itself. The rest, 127 and the control range included, is its code page 437 glyph in UTF-8, or a
// question mark where the terminal has no UTF-8.
char32_t ExpectedCharacter(std::uint8_t byte, bool utf8) {
  if (byte == 0) return U' ';
  if (byte >= 32 && byte <= 126) return byte;
  return utf8 ? DecodeUtf8(Cp437Glyph(byte)) : U'?';
}

// `pc` indexes both colour tables, so it must be 0 to 15: callers mask off the blink bit first.
// With direct colour the three components must match exactly; an indexed colour of the same look
// fails.
bool SameColour(const VTermColor& got, int pc, bool truecolor) {
  if (truecolor) {
    const auto& rgb = kVga[static_cast<std::size_t>(pc)];
    return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == rgb[0] && got.rgb.green == rgb[1] &&
           got.rgb.blue == rgb[2];
  }
  // A colour still marked as the terminal's default fails even if its index would match: the
  // renderer must have set the colour itself. PC colour 1 is thus met only by an explicit index 4.
  return VTERM_COLOR_IS_INDEXED(&got) && !VTERM_COLOR_IS_DEFAULT_FG(&got) &&
         !VTERM_COLOR_IS_DEFAULT_BG(&got) &&
         got.indexed.idx == kAnsiIndex[static_cast<std::size_t>(pc)];
}

std::string Describe(const VTermColor& colour) {
  std::ostringstream text;
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) text << "default ";
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    text << "index " << int{colour.indexed.idx};
  } else {
    // The components are bytes, which a stream would print as characters; int{} makes them
    // numbers.
    text << "rgb " << int{colour.rgb.red} << "," << int{colour.rgb.green} << ","
         << int{colour.rgb.blue};
  }
  return text.str();
}

// Owns a libvterm terminal and compares its screen with a model. libvterm holds the address of
// this object and of callbacks_, so an Emulator can be neither copied nor moved; a test that needs
// another size makes a new one.
class Emulator {
 public:
  // The callbacks are set before the reset, so properties the reset reports already reach
  // OnProperty. The reset is also what readies the screen for use.
  Emulator(int rows, bool utf8, int columns = kScreenColumns)
      : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Emulator::OnProperty;
    callbacks_.sb_pushline = &Emulator::OnScroll;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  // Frees the screen as well: screen_ belongs to vt_ and must not be freed on its own.
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // Rows and columns count from 1 here, as in the model, and from 0 in libvterm: row 1, column 80
  // is read at {0, 79}.
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }

  // Counts from 0, as libvterm does, unlike CellAt; Differences adjusts by one when it compares.
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  // Where the emulator differs from `model` (at most a few places); empty when equal.
  std::string Differences(const Screen& model, const TerminalTraits& traits) const {
    std::ostringstream text;
    int found = 0;
    std::optional<VTermColor> beyond_background;
    const int rows = std::min(rows_, kScreenRows);
    const int columns = std::min(columns_, kScreenColumns);
    // Goes over the whole terminal and not just the part the model covers, so stray output outside
    // it is found too. On 100x30, `rows` is 25 and `columns` 80, and cell 1,81 is the first one
    // beyond; on 60x20 no cell is beyond. Five differing cells end the search.
    for (int row = 1; row <= rows_ && found < 5; ++row) {
      for (int column = 1; column <= columns_ && found < 5; ++column) {
        if (row > rows || column > columns) {
          // Beyond the screen nothing is written, and erases leave it in one colour.
          const VTermScreenCell beyond = CellAt(row, column);
          // The first cell beyond the screen sets the colour the others must have. Which colour it
          // is does not matter, only that no later erase or shift has left a patch of another.
          if (!beyond_background) beyond_background = beyond.bg;
          const bool blank = beyond.chars[0] == 0 || beyond.chars[0] == U' ';
          if (blank && vterm_color_is_equal(&beyond.bg, &*beyond_background)) continue;
          ++found;
          text << "cell " << row << "," << column << " beyond the screen: U+" << std::hex
               << beyond.chars[0] << std::dec << " bg " << Describe(beyond.bg) << "\n";
          continue;
        }
        // A terminal that would scroll from its last cell and can't insert keeps it as it was.
        if (traits.WrapsAtOnce() && !traits.insert_characters && row == rows_ &&
            column == columns_) {
          continue;
        }
        const Cell& want = model.At(row, column);
        const VTermScreenCell got = CellAt(row, column);
        // libvterm gives 0 for a cell that was erased and not written since. Read as a space, it
        // compares equal whether the renderer erased the cell or wrote a blank.
        const char32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
        // The model's foreground holds the colour in its low four bits and blink in bit 16: 20 is
        // colour 4, blinking.
        const int foreground = want.colours.foreground & 15;
        const bool blink = (want.colours.foreground & 16) != 0;
        // A blank's foreground and blink can't be seen. (Under a shown cursor they can on
        // some terminals: the renderer writes that cell exactly where it wrote it before,
        // but an erase leaves the foreground to the terminal, libvterm's differing from the
        // Linux console's.)
        const bool blank = shown == U' ' && ExpectedCharacter(want.character, traits.utf8) == U' ';
        // A second code point in the cell would mean something combined with the character, so it
        // must be 0. The attributes must be off as well: a bright colour has to arrive as a
        // colour, not as bold.
        const bool same = shown == ExpectedCharacter(want.character, traits.utf8) &&
                          got.chars[1] == 0 &&
                          (blank ? SameBackground(got, want, traits)
                                 : SameColours(got, foreground, blink, want, traits)) &&
                          got.attrs.bold == 0 && got.attrs.underline == 0 &&
                          got.attrs.italic == 0 && got.attrs.reverse == 0 && got.attrs.strike == 0;
        if (same) continue;
        ++found;
        text << "cell " << row << "," << column << ": model byte " << int{want.character} << " fg "
             << int{want.colours.foreground} << " bg " << int{want.colours.background}
             << "; emulator U+" << std::hex << static_cast<std::uint32_t>(shown) << std::dec
             << " fg " << Describe(got.fg) << " bg " << Describe(got.bg) << " blink "
             << got.attrs.blink << " bold " << got.attrs.bold << " reverse " << got.attrs.reverse
             << "\n";
      }
    }
    const VTermPos cursor = Cursor();
    // The model's cursor may lie outside a smaller terminal and is then expected at the nearest
    // edge: 25,80 becomes 20,60 on a 60x20 terminal.
    const int row = std::clamp(model.cursor_row, 1, rows);
    const int column = std::clamp(model.cursor_column, 1, columns);
    const bool visible = model.cursor_shape != CursorShape::Hidden;
    // A hidden cursor may be anywhere: nothing sees it.
    if ((visible || !traits.cursor_visibility) &&
        (cursor.row != row - 1 || cursor.col != column - 1)) {
      text << "cursor " << cursor.row + 1 << "," << cursor.col + 1 << ", model " << row << ","
           << column << "\n";
    }
    // Skipped for a terminal without cursor visibility: its cursor stays visible whatever the
    // model says, which is also why its position is checked above even when the model hides it.
    if (traits.cursor_visibility && cursor_visible_ != visible) {
      text << "cursor visible " << cursor_visible_ << "\n";
    }
    // Only a shape set through DECSCUSR is compared. Each visible shape other than Underline
    // counts as a block.
    if (visible && traits.cursor_style == CursorStyle::Decscusr) {
      const int shape = model.cursor_shape == CursorShape::Underline
                            ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                            : VTERM_PROP_CURSORSHAPE_BLOCK;
      if (cursor_shape_ != shape) text << "cursor shape " << cursor_shape_ << "\n";
    }
    return text.str();
  }

  int scrolled = 0;  // lines pushed off the top

 private:
  // Static, because libvterm calls a plain C function; `user` brings the object back. Properties
  // other than the two kept here are accepted and ignored.
  static int OnProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (property == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
    return 1;
  }
  // Called when a line leaves the top of the screen. The line itself is not kept, since the tests
  // only ask whether any scrolling happened.
  static int OnScroll(int, const VTermScreenCell*, void* user) {
    ++static_cast<Emulator*>(user)->scrolled;
    return 1;
  }

  // Colours as the terminal's depth gives them: its default ones without colours, the
  // bright forms as their base with eight.
  static bool SameColours(const VTermScreenCell& got, int foreground, bool blink, const Cell& want,
                          const TerminalTraits& traits) {
    const bool direct = traits.colours == ColourDepth::Direct;
    switch (traits.colours) {
      case ColourDepth::None:
        return VTERM_COLOR_IS_DEFAULT_FG(&got.fg) && VTERM_COLOR_IS_DEFAULT_BG(&got.bg) &&
               got.attrs.blink == 0;
      case ColourDepth::Eight:
        // Drops the bright bit: PC colour 12 becomes 4, which the terminal must hold as ANSI index
        // 1.
        foreground &= 7;
        break;
      case ColourDepth::Sixteen:
      case ColourDepth::Direct:
        break;
    }
    // Only eight backgrounds exist, so the background is masked to three bits at every depth.
    return SameColour(got.fg, foreground, direct) &&
           SameColour(got.bg, want.colours.background & 7, direct) &&
           got.attrs.blink == (blink ? 1u : 0u);
  }

  // For cells that are blank on both sides, where the background is all there is to see.
  static bool SameBackground(const VTermScreenCell& got, const Cell& want,
                             const TerminalTraits& traits) {
    if (traits.colours == ColourDepth::None) return VTERM_COLOR_IS_DEFAULT_BG(&got.bg);
    return SameColour(got.bg, want.colours.background & 7, traits.colours == ColourDepth::Direct);
  }

  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  // A member and not a local of the constructor, because libvterm keeps a pointer to it for as
  // long as the terminal lives.
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
};

// Only the renderer's own control bytes go out: CR, LF, BS and ESC starting a CSI.
std::string ForeignBytes(std::string_view out, bool utf8) {
  // Names the first offending byte and its place, or returns an empty string. An ESC as the very
  // last byte counts as foreign, so a render can't end in the middle of starting a sequence.
  // Without UTF-8, every byte from 0x80 up is foreign too.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    const bool control = byte < 0x20 || byte == 0x7f;
    if ((control && byte != '\r' && byte != '\n' && byte != '\b' && byte != 0x1b) ||
        (byte == 0x1b && (i + 1 >= out.size() || out[i + 1] != '[')) || (!utf8 && byte >= 0x80)) {
      return "byte " + std::to_string(byte) + " at " + std::to_string(i);
    }
  }
  return {};
}

// The first control sequence in `out` that a terminal of these traits lacks; empty when
// there is none.
std::string LackedSequence(std::string_view out, const TerminalTraits& traits) {
  for (std::size_t start = out.find("\x1b["); start != std::string_view::npos;
       start = out.find("\x1b[", start + 1)) {
    // Starts past the bracket, which itself lies in the range of final bytes and would end the
    // scan at once. Parameters and the space in " q" lie below 0x40 and are passed over. For
    // ESC[0m at 0, `end` is 3, the sequence has four bytes and `body` is "0m".
    std::size_t end = start + 2;
    while (end < out.size() && (out[end] < 0x40 || out[end] > 0x7e)) ++end;
    const std::string_view sequence = out.substr(start, end + 1 - start);
    const std::string_view body = sequence.substr(2);
    const char final = sequence.back();
    // Most conditions go by the final byte, those for cursor and colour also by the parameters.
    // Without colours only the plain reset "0m" may be sent. With eight, a 9 or a 10 anywhere in
    // the parameters is refused, which covers the bright forms 90 to 97 and 100 to 107.
    const bool lacked =
        (final == 'X' && !traits.erase_characters) || (final == 'K' && !traits.erase_line) ||
        (final == 'J' && traits.screen_erase == ScreenErase::None) ||
        (body.starts_with("?25") && !traits.cursor_visibility) ||
        (body.ends_with(" q") && traits.cursor_style != CursorStyle::Decscusr) ||
        (body.starts_with("?") && final == 'c' &&
         traits.cursor_style != CursorStyle::LinuxConsole) ||
        (final == 'm' && traits.colours == ColourDepth::None && body != "0m") ||
        (final == 'm' && traits.colours == ColourDepth::Eight &&
         (body.find("9") != std::string_view::npos || body.find("10") != std::string_view::npos)) ||
        (final == 'm' && traits.colours != ColourDepth::Direct &&
         body.find("38;2") != std::string_view::npos);
    if (lacked) {
      return "ESC" + std::string(sequence.substr(1)) + " at " + std::to_string(start);
    }
  }
  return {};
}

struct TraitsCase {
  const char* name;  // also the test's name
  TerminalTraits traits;
  int terminal_rows = 25;
  int terminal_columns = 80;
};

// GoogleTest finds this by the argument's namespace and prints the name in its messages instead of
// the struct's raw bytes.
void PrintTo(const TraitsCase& terminal, std::ostream* out) {
  *out << terminal.name;
}

TerminalTraits Traits(bool utf8, bool truecolor, int rows, bool background_erase) {
  TerminalTraits traits;
  traits.utf8 = utf8;
  traits.colours = truecolor ? ColourDepth::Direct : ColourDepth::Sixteen;
  traits.rows = rows;
  traits.background_erase = background_erase;
  return traits;
}

// A terminal of any size, with two sets of measures: rows and columns are the part the screen can
// use, height and width the terminal's own. 132x43 gives 25 and 80 against 43 and 132; 60x20 gives
// 20 and 60 in both.
TraitsCase Sized(const char* name, int rows, int columns) {
  TraitsCase terminal{name, Traits(true, false, std::min(rows, kScreenRows), true), rows, columns};
  terminal.traits.columns = std::min(columns, kScreenColumns);
  terminal.traits.width = columns;
  terminal.traits.height = rows;
  return terminal;
}

// The traits of TERM's entry in the system's terminfo database: a VT100-class serial
// terminal has no colours, no erase-character and no cursor visibility or shape; the
// Linux console eight colours and its own cursor codes; xterm eight colours.
TraitsCase FromTerminfo(const char* name, const char* term, int rows) {
  // value() below throws if no traits come back, so a missing description stops the run instead of
  // testing default traits.
  const std::optional<TerminalTraits> traits =
      TraitsFromTerminfo(LoadTerminfo(term), term, TerminalSurroundings{});
  TraitsCase terminal{name, traits.value(), rows, kScreenColumns};
  // Size and encoding are set by the test and not taken from the entry, so the result does not
  // hang on the environment it runs in.
  terminal.traits.rows = rows;
  terminal.traits.utf8 = std::string_view(term) != "vt100";
  return terminal;
}

class RendererEmulatorTest : public ::testing::TestWithParam<TraitsCase> {};

// Twelve seeded runs of 250 renders on each terminal. Emulator and renderer live through a whole
// run, so a wrong belief about the terminal left by one render can show up in a later one. Several
// changes may come before a render, which must then cope with their sum.
TEST_P(RendererEmulatorTest, EmulatedScreenEqualsTheModelAfterRandomChanges) {
  const TraitsCase& terminal = GetParam();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    testing::ScriptedHost host;
    Console console(host);
    testing::RandomChanges changes(console, seed);
    Emulator emulator(terminal.terminal_rows, terminal.traits.utf8, terminal.terminal_columns);
    Renderer renderer(terminal.traits);
    std::deque<std::string> recent;
    for (int step = 0; step < 250; ++step) {
      for (int n = changes.Uniform(1, 4); n > 0; --n) {
        recent.push_back(changes.Apply());
        if (recent.size() > 12) recent.pop_front();
      }
      // Now and then something else writes to the terminal. The renderer can't know that, so
      // Invalidate must come before the next Render, which would otherwise compare with content
      // that is gone.
      if (changes.Uniform(0, 40) == 0) {
        emulator.Feed(changes.Garbage());
        renderer.Invalidate();
        recent.push_back("other output, Invalidate");
      }
      std::string context =
          "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", last changes:";
      for (const std::string& change : recent) context += "\n  " + change;
      SCOPED_TRACE(context);

      // Cleared just before the render's bytes are fed: the other output above may have scrolled,
      // and only the renderer's own scrolling counts.
      emulator.scrolled = 0;
      std::string out;
      renderer.Render(console.screen(), out);
      // The bytes are checked before they are fed, so a failure names the offending sequence and
      // not just its effect on the screen.
      ASSERT_EQ(ForeignBytes(out, terminal.traits.utf8), "");
      ASSERT_EQ(LackedSequence(out, terminal.traits), "");
      emulator.Feed(out);
      ASSERT_EQ(emulator.Differences(console.screen(), terminal.traits), "");
      ASSERT_EQ(emulator.scrolled, 0);

      // The renderer's record must now equal the screen, so there is nothing left to send; this
      // also catches cursor moves repeated for no reason.
      std::string again;
      renderer.Render(console.screen(), again);
      ASSERT_EQ(again, "") << "a second render of the same screen sends bytes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RendererEmulatorTest,
    ::testing::Values(TraitsCase{"Utf8", Traits(true, false, 25, true)},
                      TraitsCase{"Utf8TrueColour", Traits(true, true, 25, true)},
                      TraitsCase{"Utf8Rows24", Traits(true, false, 24, true), 24, 80},
                      TraitsCase{"NotUtf8", Traits(false, false, 25, true)},
                      TraitsCase{"NoBackgroundErase", Traits(true, false, 25, false)},
                      Sized("Wide100x30", 30, 100), Sized("Wide132x43", 43, 132),
                      Sized("Tall80x30", 30, 80), Sized("Narrow60x20", 20, 60),
                      Sized("Narrow79x25", 25, 79), FromTerminfo("Vt100", "vt100", 24),
                      FromTerminfo("LinuxConsole", "linux", 25), FromTerminfo("Xterm", "xterm", 25),
                      FromTerminfo("Xterm256Colours", "xterm-256color", 25),
                      FromTerminfo("Ansi", "ansi", 25), FromTerminfo("Pcansi", "pcansi", 25),
                      FromTerminfo("Cons25", "cons25", 25)),
    [](const ::testing::TestParamInfo<TraitsCase>& terminal) {
      // Used as part of the test's name, so each must be unique and hold only letters, digits and
      // underscores.
      return std::string(terminal.param.name);
    });

// The form, its long values and entries and the resizes, on the terminals whose entries
// have automatic margins without the new-line glitch: libvterm has the glitch, so what
// is sent must be right either way.
class RendererFormTest : public ::testing::TestWithParam<const char*> {};

// The steps run in order on one console and renderer, each building on what the earlier ones left.
TEST_P(RendererFormTest, EveryStepOfTheFormExact) {
  const char* term = GetParam();
  const TerminalTraits traits = FromTerminfo(term, term, 25).traits;
  testing::ScriptedHost host;
  Console console(host);
  auto emulator = std::make_unique<Emulator>(25, traits.utf8);
  Renderer renderer(traits);
  for (const testing::FormStep& step : testing::FormSteps()) {
    SCOPED_TRACE(step.what);
    // Taken from the renderer, since the size set by an earlier resize stays in force for the
    // steps after it.
    TerminalTraits now = renderer.traits();
    if (!step.change) {
      // libvterm keeps no cells on a resize here: the renderer draws them all again.
      emulator = std::make_unique<Emulator>(step.rows, traits.utf8, step.columns);
      // Derived from the first traits and not from the current ones, so a smaller size does not
      // carry over into the next resize.
      now = testing::Resized(traits, step.rows, step.columns);
      renderer.SetTraits(now);
    } else {
      step.change(console);
    }
    std::string out;
    renderer.Render(console.screen(), out);
    ASSERT_EQ(LackedSequence(out, now), "");
    emulator->Feed(out);
    ASSERT_EQ(emulator->Differences(console.screen(), now), "");
    // The count is not cleared between steps: it must stay 0 for as long as each emulator lives.
    ASSERT_EQ(emulator->scrolled, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererFormTest,
                         ::testing::Values("ansi", "pcansi", "cons25", "xterm", "linux"));

// Checks the handover to a child program in two parts: the screen after ShowCursorForChild, then
// the effect of one character written by the child.
TEST(RendererChildTest, ChildWritesFromTheCursorCellInItsColours) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    testing::ScriptedHost host;
    Console console(host);
    testing::RandomChanges changes(console, seed);
    Emulator emulator(kScreenRows, true);
    Renderer renderer;
    for (int step = 0; step < 30; ++step) changes.Apply();
    std::string out;
    renderer.Render(console.screen(), out);
    emulator.Feed(out);
    // Even seeds change the model after the last Render, so ShowCursorForChild has to draw the new
    // W itself as well as place the cursor.
    if (seed % 2 == 0) {  // the cursor waiting beyond column 80
      console.Locate(changes.Uniform(1, 24), 80);
      console.PutKeepingColours('W');
      console.Locate(console.Row(), 80);
    }
    // The renderer appends, and the bytes already in `out` have been fed; left there, they would
    // be fed twice.
    out.clear();
    renderer.ShowCursorForChild(console.screen(), out);
    emulator.Feed(out);
    Screen expected = console.screen();
    // The child gets an underline cursor even where the model's own is hidden or a block, so the
    // expected screen is a copy with that shape.
    expected.cursor_shape = CursorShape::Underline;
    ASSERT_EQ(emulator.Differences(expected, renderer.traits()), "");

    // Sent without any colour sequence, so it shows in whatever colours the renderer left set;
    // they must be those of the cell under the cursor.
    emulator.Feed("c");  // the child's first character
    const Cell& under = console.screen().At(console.Row(), console.Column());
    Screen after_child = expected;
    after_child.At(console.Row(), console.Column()) = Cell{'c', under.colours};
    // After column 80 the cursor stays there, as libvterm holds back the wrap until another
    // character comes: column 12 leads to 13, but 80 to 80.
    after_child.cursor_column = std::min(console.Column() + 1, kScreenColumns);
    ASSERT_EQ(emulator.Differences(after_child, renderer.traits()), "");
  }
}

}  // namespace
}  // namespace dornake
