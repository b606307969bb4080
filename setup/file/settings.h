#pragma once

#include <array>
#include <string>

namespace dornake {

inline constexpr int kSettingCount = 8;

// The eight settings of the invoicing application, numbered 1 to 8 in the order of the
// form and of the file. Every one is text, carried byte for byte.
struct Settings {
  std::array<std::string, kSettingCount> values;

  // Setting n, for n from 1 to 8.
  std::string& operator[](int n) { return values[static_cast<std::size_t>(n - 1)]; }
  const std::string& operator[](int n) const { return values[static_cast<std::size_t>(n - 1)]; }
  bool operator==(const Settings&) const = default;
};

}  // namespace dornake
