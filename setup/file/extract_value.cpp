/*
 * Narrows a view onto the raw text and copies just the final slice.
 */
#include "setup/file/extract_value.h"

namespace dornake {

std::string ExtractValue(std::string_view raw) {
  const std::size_t start = raw.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  raw.remove_prefix(start);
  if (raw.front() == '"') {
    raw.remove_prefix(1);
    return std::string(raw.substr(0, raw.find('"')));
  }
  raw = raw.substr(0, raw.find(','));
  const std::size_t last = raw.find_last_not_of(' ');
  // For ",b" nothing precedes the comma, so npos becomes a length of 0.
  return std::string(raw.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

}  // namespace dornake
