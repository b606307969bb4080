#pragma once

#include <optional>
#include <string_view>

#include "console/model/console_host.h"
#include "console/model/key.h"

namespace dornake {

// The terminals whose bytes mean other keys than everyone else's: the Linux console
// sends ESC TAB for Shift-Tab.
enum class TermFamily { Common, Linux };

TermFamily TermFamilyOf(std::string_view term);

// Whether the program runs inside tmux (TMUX set) or GNU screen (STY set), or under a
// TERM that one of them gives its windows (screen*, tmux*: also through ssh or su).
bool InsideMultiplexer(std::string_view term, bool tmux_set, bool sty_set);

// One control sequence as the terminal sent it: ESC [ (or ESC O) parameters,
// intermediates, final byte.
struct ControlSequence {
  bool ss3 = false;
  std::string_view parameters;     // bytes 0x30 to 0x3F
  std::string_view intermediates;  // bytes 0x20 to 0x2F
  char final = 0;
  bool linux_function = false;  // ESC [ [ letter
};

// The key a sequence stands for; KeyName::Other where it is none of the PC's keys.
Key SequenceKey(const ControlSequence& sequence);

// "CSI row ; column R" as a cursor position report.
std::optional<Position> CursorReport(const ControlSequence& sequence);

// The key with Alt held as well (ESC before a whole sequence).
Key WithAlt(Key key);

}  // namespace dornake
