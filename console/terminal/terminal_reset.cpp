#include "console/terminal/terminal_reset.h"

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

constexpr int kBlinkMode = 12;
constexpr int kShownMode = 25;

// DECRPM's values: 1 set, 2 reset, 3 permanently set, 4 permanently reset; 0 the mode is
// not known.
std::optional<bool> ModeValue(int value) {
  if (value == 1 || value == 3) return true;
  if (value == 2 || value == 4) return false;
  return std::nullopt;
}

// Whether DECSCUSR's style `style` leaves the cursor blinking: 1, 3 and 5 blink, 2, 4 and
// 6 don't; 0, the terminal's own default, says nothing of it.
std::optional<bool> StyleBlinks(int style) {
  if (style == 0) return std::nullopt;
  return style % 2 == 1;
}

}  // namespace

std::string_view TerminalQueries(const TerminalTraits& traits) {
  if (traits.cursor_style != CursorStyle::Decscusr) return {};
  return sequences::kTerminalQueries;
}

void TakeStatusReport(std::string_view text, FoundTerminal& found) {
  // "1$r2 q"; xterm once gave 0 for a valid request and 1 for an invalid one, so the
  // validity digit is not trusted: a style number is.
  const std::size_t report = text.find("$r");
  if (report == std::string_view::npos || report > 1) return;
  const std::string_view style = text.substr(report + 2);
  if (style.size() != 3 || style[0] < '0' || style[0] > '6' || style.substr(1) != " q") return;
  found.cursor_style = style[0] - '0';
}

void TakeModeReport(int mode, int value, FoundTerminal& found) {
  if (mode == kBlinkMode) found.cursor_blinks = ModeValue(value);
  if (mode == kShownMode) found.cursor_shown = ModeValue(value);
}

std::string ResetSequence(const TerminalTraits& traits, const FoundTerminal& found) {
  std::string reset(sequences::kDefaultColours);
  switch (traits.cursor_style) {
    case CursorStyle::Decscusr: {
      const int style = found.cursor_style.value_or(0);
      reset += sequences::CursorStyle(style);
      // DECSCUSR sets xterm's blink mode too: the mode found goes back after it, unless
      // the style has set it so.
      if (found.cursor_blinks && StyleBlinks(style) != found.cursor_blinks) {
        reset += *found.cursor_blinks ? sequences::kCursorBlinks : sequences::kCursorSteady;
      }
      break;
    }
    case CursorStyle::LinuxConsole:
      reset += sequences::kLinuxDefaultCursor;
      break;
    case CursorStyle::VeryVisible:
      reset += sequences::kNormalVisibleCursor;
      break;
    case CursorStyle::None:
      break;
  }
  if (traits.cursor_visibility)
    reset += found.cursor_shown == false ? sequences::kHideCursor : sequences::kShowCursor;
  if (traits.keypad_application) reset += sequences::kKeypadNumeric;
  return reset;
}

}  // namespace dornake
