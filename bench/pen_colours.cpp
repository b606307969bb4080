/*
 * Prices a colour change as the shorter of two SGR sequences: one naming just the colours that
 * differ, and one resetting both, then naming those that are not default. A colour wanted as
 * kUnknownColour costs nothing in either.
 */
#include "bench/pen_colours.h"

#include <algorithm>

#include "e2e/harness/pc_colour.h"

namespace dornake::bench {

namespace {

using e2e::kDefaultColour;
using e2e::kUnknownColour;

std::size_t ForegroundParameter(int colour) {
  return colour == kDefaultColour || colour < 16 ? 2 : 3;
}

// Backgrounds 8 to 15 need three digits (100 to 107), their foregrounds two (90 to 97).
std::size_t BackgroundParameter(int colour) {
  return colour == kDefaultColour || colour < 8 ? 2 : 3;
}

}  // namespace

std::size_t ColourChangeBytes(std::optional<PenColours> from, PenColours to) {
  if (from && *from == to) return 0;
  std::size_t explicit_bytes = 3;
  int explicit_count = 0;
  const bool foreground =
      to.foreground != kUnknownColour && (!from || from->foreground != to.foreground);
  const bool background =
      to.background != kUnknownColour && (!from || from->background != to.background);
  if (foreground) {
    explicit_bytes += ForegroundParameter(to.foreground);
    ++explicit_count;
  }
  if (background) {
    explicit_bytes += BackgroundParameter(to.background);
    ++explicit_count;
  }
  if (explicit_count == 0) return 0;
  explicit_bytes += static_cast<std::size_t>(explicit_count - 1);
  // A reset (an empty first parameter) gives both default colours at once.
  std::size_t reset_bytes = 3;
  if (to.foreground != kDefaultColour && to.foreground != kUnknownColour) {
    reset_bytes += 1 + ForegroundParameter(to.foreground);
  }
  if (to.background != kDefaultColour && to.background != kUnknownColour) {
    reset_bytes += 1 + BackgroundParameter(to.background);
  }
  // From unknown colours to foreground 7 on the default background: naming both costs 3 + 2 + 2 +
  // 1 = 8, the reset 3 + 1 + 2 = 6.
  return std::min(explicit_bytes, reset_bytes);
}

}  // namespace dornake::bench
