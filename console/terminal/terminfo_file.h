#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/terminal/terminfo_entry.h"

namespace dornake {

// The biggest compiled terminfo entry there is; a longer file is no entry.
inline constexpr std::size_t kTerminfoFileLimit = 32768;

// The capabilities the renderer cares about from the bytes of a compiled terminfo entry
// (term(5): the legacy format, the format of 32-bit numbers, and ncurses' extended
// section). No value when the bytes are no well-formed entry. The flags include "gn" and
// "hc" (a generic type, a printing terminal), which make it no entry for a screen.
std::optional<TerminfoEntry> ParseTerminfo(std::span<const std::uint8_t> bytes);

}  // namespace dornake
