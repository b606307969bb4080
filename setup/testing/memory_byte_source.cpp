/*
 * Copies a viewed buffer out piece by piece, so the bytes must outlive the source.
 */
#include "setup/testing/memory_byte_source.h"

#include <algorithm>
#include <cstring>

namespace dornake {

// A chunk of 0 becomes 1, or reads would never move on.
MemoryByteSource::MemoryByteSource(std::span<const std::uint8_t> bytes, std::size_t chunk)
    : bytes_(bytes), chunk_(std::max<std::size_t>(chunk, 1)) {}

MemoryByteSource::MemoryByteSource(std::string_view bytes, std::size_t chunk)
    : MemoryByteSource(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       chunk) {}

std::size_t MemoryByteSource::ReadSome(std::span<std::uint8_t> buffer) {
  // With 10 bytes, a chunk of 4 and a large buffer, reads give 4, 4, 2, then 0.
  const std::size_t count = std::min({buffer.size(), chunk_, bytes_.size() - position_});
  if (count == 0) return 0;
  std::memcpy(buffer.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

}  // namespace dornake
