#include "console/terminal/terminfo_entry.h"

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

// This is 16777216, one colour for each 24-bit value. It doesn't fit a signed 16-bit number.
constexpr int kDirectColours = 1 << 24;

// A capability without its padding ("$<5>", "$<50/>"), which a terminal emulator never
// needs.
std::string WithoutPadding(std::string_view capability) {
  std::string plain;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    // At the last character substr gives a single character, which can't match, so the look-ahead
    // stays in range.
    if (capability.substr(i, 2) == "$<") {
      const std::size_t end = capability.find('>', i);
      // Stopping on the '>' lets the loop's own step pass it: "\x1b[K$<3/>" becomes "\x1b[K". A
      // "$<" without a '>' is kept as ordinary text.
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    plain += capability[i];
  }
  return plain;
}

std::optional<std::string> String(const TerminfoEntry& entry, std::string_view name) {
  const auto found = entry.strings.find(name);
  if (found == entry.strings.end()) return std::nullopt;
  return WithoutPadding(found->second);
}

bool Contains(const TerminfoEntry& entry, std::string_view name, std::string_view part) {
  const std::optional<std::string> value = String(entry, name);
  return value && value->find(part) != std::string::npos;
}

ColourDepth ColoursOf(const TerminfoEntry& entry, const TerminalSurroundings& surroundings) {
  const auto number = entry.numbers.find("colors");
  const int colours = number == entry.numbers.end() ? 0 : number->second;
  // This comes before the truecolor check, so a terminal whose entry has no colours stays without
  // them even when COLORTERM is set.
  if (colours < 8) return ColourDepth::None;
  if (colours >= kDirectColours || entry.flags.contains("RGB") || entry.flags.contains("Tc") ||
      surroundings.truecolor) {
    return ColourDepth::Direct;
  }
  // An entry with 256 colours and no sign of direct colour ends up here as Sixteen, one with 8 as
  // Eight.
  return colours >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
}

CursorStyle CursorStyleOf(const TerminfoEntry& entry, std::string_view term,
                          const TerminalSurroundings& surroundings) {
  // The Linux console reads DECSCUSR's "CSI n q" as "set the keyboard LEDs".
  if (term.starts_with("linux")) return CursorStyle::LinuxConsole;
  if (entry.strings.contains("Ss") || surroundings.tmux) return CursorStyle::Decscusr;
  // rxvt-unicode (since 9.21), kitty and mlterm take DECSCUSR; their entries don't say so.
  for (std::string_view takes : {"rxvt-unicode", "xterm-kitty", "mlterm"}) {
    if (term.starts_with(takes)) return CursorStyle::Decscusr;
  }
  // GNU screen passes its very visible cursor on to the terminal around it.
  if (Contains(entry, "cvvis", sequences::kVeryVisibleCursor) &&
      Contains(entry, "cnorm", sequences::kNormalVisibleCursor)) {
    return CursorStyle::VeryVisible;
  }
  return CursorStyle::None;
}

ScreenErase ScreenEraseOf(const TerminfoEntry& entry) {
  const std::optional<std::string> clear = String(entry, "clear");
  // Only the ending counts, since "clear" usually homes the cursor first, as in "\x1b[H\x1b[2J".
  if (clear && clear->ends_with(sequences::kEraseScreen)) return ScreenErase::Whole;
  if (String(entry, "ed") == sequences::kEraseToScreenEnd) return ScreenErase::HomeToEnd;
  return ScreenErase::None;
}

// The terminals whose delete frees cells in the background colour, though they don't answer
// DECRQSS or DECRQM: tmux, GNU screen, the Linux console, st, rxvt. Any other may be one
// that fills them in its default colours (qterminal, under an xterm's TERM) until it answers.
bool DeleteFillKnown(std::string_view term, const TerminalSurroundings& surroundings) {
  if (surroundings.tmux || term == "st" || term.starts_with("st-")) return true;
  for (std::string_view known : {"tmux", "screen", "linux", "rxvt"}) {
    if (term.starts_with(known)) return true;
  }
  return false;
}

}  // namespace

std::optional<TerminalTraits> TraitsFromTerminfo(const std::optional<TerminfoEntry>& entry,
                                                 std::string_view term,
                                                 const TerminalSurroundings& surroundings) {
  TerminalTraits traits;
  traits.keypad_application = surroundings.tmux || term.starts_with("tmux");
  traits.delete_fill_trusted = DeleteFillKnown(term, surroundings);
  if (!entry) {
    traits.colours = surroundings.truecolor ? ColourDepth::Direct : ColourDepth::Sixteen;
    traits.background_erase = surroundings.background_erase;
    return traits;
  }
  if (String(*entry, "cup") != sequences::kTerminfoCursorAddress) return std::nullopt;
  traits.colours = ColoursOf(*entry, surroundings);
  // Without colours, what an erase fills with is the only look there is. GNU screen
  // erases in the default colours whatever TERM it was told to name.
  traits.background_erase =
      surroundings.background_erase &&
      (entry->flags.contains("bce") || surroundings.tmux || traits.colours == ColourDepth::None);
  traits.screen_erase = ScreenEraseOf(*entry);
  traits.erase_line = String(*entry, "el") == sequences::kEraseToRowEnd;
  traits.erase_to_end = String(*entry, "ed") == sequences::kEraseToScreenEnd;
  traits.erase_characters = Contains(*entry, "ech", "X");
  traits.insert_characters = String(*entry, "ich") == sequences::kTerminfoInsertCharacters;
  traits.delete_characters = String(*entry, "dch") == sequences::kTerminfoDeleteCharacters;
  traits.cursor_visibility = Contains(*entry, "civis", sequences::kHideCursor);
  traits.cursor_style = CursorStyleOf(*entry, term, surroundings);
  traits.automatic_margins = entry->flags.contains("am");
  traits.margin_glitch = entry->flags.contains("xenl");
  return traits;
}

}  // namespace dornake
