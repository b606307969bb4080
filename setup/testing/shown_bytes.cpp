/*
 * Shown walks the text run by run, so a run is either shortened or written out byte by byte.
 */
#include "setup/testing/shown_bytes.h"

namespace dornake::testing {

namespace {

constexpr std::size_t kLongRun = 8;

std::string ShownByte(char byte) {
  // Made unsigned first, since a char may be negative and would then show a negative code.
  const auto code = static_cast<unsigned char>(byte);
  if (code < 32 || code > 126 || code == '"') return "<" + std::to_string(code) + ">";
  return std::string(1, byte);
}

}  // namespace

std::string Shown(std::string_view bytes) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
    // Eight newlines become <10>{8}, while seven are written as <10> seven times.
    if (run >= kLongRun) {
      shown += ShownByte(bytes[i]) + "{" + std::to_string(run) + "}";
    } else {
      for (std::size_t k = 0; k < run; ++k) shown += ShownByte(bytes[i]);
    }
    i += run;
  }
  return shown + "\"";
}

}  // namespace dornake::testing

namespace dornake {

// GoogleTest finds this by the namespace of Settings.
void PrintTo(const Settings& settings, std::ostream* out) {
  for (const std::string& value : settings.values) *out << testing::Shown(value) << " ";
}

}  // namespace dornake
