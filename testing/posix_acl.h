#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace dornake::testing {

// The extended attribute that holds a file's access ACL, and its entries' tags.
inline constexpr const char* kAccessAclAttribute = "system.posix_acl_access";
inline constexpr std::uint32_t kAclUserObject = 0x01, kAclUser = 0x02, kAclGroupObject = 0x04,
                               kAclMask = 0x10, kAclOther = 0x20, kAclNoId = 0xFFFFFFFF;

// The raw value of a POSIX ACL as the kernel keeps it: a version, then (tag, permissions,
// id) for each entry, little-endian.
inline std::string PosixAclValue(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string value;
  const auto put = [&value](std::uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return value;
}

}  // namespace dornake::testing
