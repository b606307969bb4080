#pragma once

#include <cstddef>
#include <optional>

namespace dornake::bench {

// The colours the terminal writes in, as PC colour numbers or kDefaultColour.
struct PenColours {
  int foreground;
  int background;
  bool operator==(const PenColours&) const = default;
};

// Bytes of the shortest SGR that sets `to` from `from` (no value: the colours are not
// known).
std::size_t ColourChangeBytes(std::optional<PenColours> from, PenColours to);

}  // namespace dornake::bench
