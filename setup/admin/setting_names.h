#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/file/settings.h"

namespace dornake {

// The names of setting n (1 to 8) on the command line and in JSON.
inline constexpr std::string_view SettingKeys[kSettingCount] = {
    "company_name",  "street_address",       "city",        "state_zip",
    "company_phone", "first_invoice_number", "tax_percent", "payable_to",
};

constexpr std::string_view SettingKey(int n) {
  return SettingKeys[n - 1];
}

// The setting's label on the form without its number and colon, runs of spaces made one:
// "Tax Percent (.07)".
std::string LabelName(int n);

// "7 Tax Percent (.07)": how a setting is named in what the program prints.
std::string NumberedName(int n);

// The setting that `name` names: its number "1" to "8", or its key in any case, with
// '-' standing for '_' ("tax-percent").
std::optional<int> SettingByName(std::string_view name);

}  // namespace dornake
