/*
 * Converts a screen to cells as a terminal shows them, picks the text sent for one shown
 * character, and finds the colours most blanks share. CommonBlankPair needs cells already
 * converted: it looks for ' ' alone, so a raw byte 0 would not count.
 */
#include "console/render/shown_cell.h"

#include <array>
#include <cstdint>

#include "console/model/cp437.h"

namespace dornake {

namespace {

// Lives as long as the program, so the one-byte views that ShownGlyph returns into it stay valid.
constexpr std::array<char, 128> kAscii = [] {
  std::array<char, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i);
  return table;
}();

}  // namespace

ShownCells ShownScreen(const Screen& screen, CellLook look) {
  ShownCells cells;
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = ShownCell(screen.cells[i], look);
  return cells;
}

std::string_view ShownGlyph(std::uint8_t shown_character, bool utf8) {
  if (shown_character >= 32 && shown_character <= 126) return {&kAscii[shown_character], 1};
  if (!utf8) return "?";
  if (shown_character == 0) return " ";
  return Cp437Glyph(shown_character);
}

std::optional<ColourPair> CommonBlankPair(const ShownCells& cells, int rows) {
  // Counts and places of a screen's cells fit in 16 bits: the tables take a page less of stack.
  static_assert(kScreenRows * kScreenColumns <= UINT16_MAX);
  std::array<std::uint16_t, 256> count{};
  std::array<std::uint16_t, 256> first_seen{};
  const auto end = static_cast<std::size_t>(rows * kScreenColumns);
  for (std::size_t i = 0; i < end; ++i) {
    const Cell& cell = cells[i];
    if (cell.character != ' ' || Blinks(cell.colours)) continue;
    // With both colours 0 to 15 the key stays below 256: 7 on 1 gives 7 * 16 + 1 = 113, which / 16
    // and % 16 turn back into 7 and 1.
    const auto key =
        static_cast<std::size_t>(cell.colours.foreground * 16 + cell.colours.background);
    if (count[key]++ == 0) first_seen[key] = static_cast<std::uint16_t>(i);
  }
  std::optional<std::size_t> best;
  for (std::size_t key = 0; key < count.size(); ++key) {
    if (count[key] == 0) continue;
    // Keys run in colour order, not screen order, so a tie is settled by where each pair was first
    // seen.
    if (!best || count[key] > count[*best] ||
        (count[key] == count[*best] && first_seen[key] < first_seen[*best])) {
      best = key;
    }
  }
  if (!best) return std::nullopt;
  return ColourPair{static_cast<std::uint8_t>(*best / 16), static_cast<std::uint8_t>(*best % 16)};
}

}  // namespace dornake
