#pragma once

#include <array>
#include <string>

namespace dornake {

// The eight settings of the invoicing application, numbered 1 to 8 in the order of the
// form and of the file. Every one is text, carried byte for byte.
enum class SettingNumber : int {
  CompanyName = 1,
  StreetAddress = 2,
  City = 3,
  StateZip = 4,
  CompanyPhone = 5,
  FirstInvoiceNumber = 6,
  TaxPercent = 7,
  PayableTo = 8,
};

inline constexpr int kSettingCount = 8;

struct Settings {
  std::array<std::string, kSettingCount> values;

  // Setting n, for n from 1 to 8.
  std::string& operator[](int n) { return values[static_cast<std::size_t>(n - 1)]; }
  const std::string& operator[](int n) const { return values[static_cast<std::size_t>(n - 1)]; }
  std::string& operator[](SettingNumber n) { return (*this)[static_cast<int>(n)]; }
  const std::string& operator[](SettingNumber n) const { return (*this)[static_cast<int>(n)]; }
  bool operator==(const Settings&) const = default;
};

}  // namespace dornake
