#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace dornake {

// The one loop that writes every byte: hands `bytes` to `write_some(data, size)`, which
// gives how many it took or minus the errno of its failure, until all are taken. Goes on
// after short writes and interruptions (EINTR). Gives 0, or minus the errno of the
// failure; a write that takes nothing would never finish and gives -ENOSPC. EAGAIN is a
// failure here: only the caller knows whether its descriptor is to be waited for, and its
// `write_some` then waits and gives -EINTR.
template <typename WriteSome>
int WriteEveryByte(std::span<const std::uint8_t> bytes, WriteSome write_some) {
  while (!bytes.empty()) {
    const ssize_t written = write_some(bytes.data(), bytes.size());
    if (written == -EINTR) continue;
    if (written < 0) return static_cast<int>(written);
    if (written == 0) return -ENOSPC;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

template <typename WriteSome>
int WriteEveryByte(std::string_view text, WriteSome write_some) {
  return WriteEveryByte(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        write_some);
}

}  // namespace dornake
