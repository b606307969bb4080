#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "setup/file/read_item.h"

namespace dornake {

// A byte buffer as a byte source, handing out at most `chunk` bytes a read.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes,
                            std::size_t chunk = std::numeric_limits<std::size_t>::max());
  explicit MemoryByteSource(std::string_view bytes,
                            std::size_t chunk = std::numeric_limits<std::size_t>::max());
  std::size_t ReadSome(std::span<std::uint8_t> buffer) override;
  // How far into the buffer reads have gone.
  std::size_t handed_out() const { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

}  // namespace dornake
