#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dornake {

// The glyph of a code page 437 byte as UTF-8, control codes 1 to 31 and 127 as their
// PC glyphs (byte 0 shows as a space).
std::string_view Cp437Glyph(std::uint8_t byte);

// The code page 437 byte that shows `code_point`, where the code page has it.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point);

}  // namespace dornake
