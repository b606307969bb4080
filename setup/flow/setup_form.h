#pragma once

#include <string_view>

#include "console/model/console.h"
#include "setup/file/settings.h"

namespace dornake {

// The one screen of the program: its texts, places and colours.
inline constexpr int ValueColumn = 43;
inline constexpr int PromptRow = 20;
inline constexpr int BannerRow = 5;
inline constexpr int BannerColumn = 27;
inline constexpr std::string_view Banner = " DORNAKE SETUP PROGRAM  v 1.0 ";

// Setting n is shown on row n + 8.
constexpr int SettingRow(int n) {
  return n + 8;
}

struct Prompt {
  int column;
  std::string_view text;
};
inline constexpr Prompt ConfirmPrompt{15, " SETUP COMPLETE......IS ALL CORRECT? (Y or N) "};
inline constexpr Prompt NumberPrompt{30, " PRESS NUMBER TO CHANGE "};
inline constexpr Prompt ManualPrompt{25, "PRINT MANUAL TO LPT1: 1p (Y or N)         "};

// The blank written after each confirmation key, and before a change-by-number entry.
inline constexpr int ConfirmBlankColumn = 15;
inline constexpr int ConfirmBlankWidth = 48;
inline constexpr int ChangeBlankWidth = 30;

struct SettingLabel {
  int column;
  std::string_view text;
};
inline constexpr SettingLabel Labels[kSettingCount] = {
    {21, " 1 - Company Name   : "},       {21, " 2 - Street Address : "},
    {21, " 3 - City           : "},       {15, " 4 - State Zip (FL 34208) : "},
    {15, " 5 - Company Phone Number : "}, {15, " 6 - First Invoice Number : "},
    {15, " 7 - Tax Percent   (.07)  : "}, {15, " 8 - Checks payable to who: "},
};

struct FormColourPair {
  int foreground;
  int background;
};
struct FormColourSet {
  FormColourPair start_clear;  // the clear at the start: black on cyan
  FormColourPair dialogue;     // every text, blank and entry: blue on cyan
  FormColourPair end_clear;    // the clear at the end: white on black
};
inline constexpr FormColourSet FormColours{{0, 3}, {1, 3}, {7, 0}};

// Banner, beep, then the eight labels with their values. Expects a screen cleared in
// black on cyan and blue on cyan as the current colours; leaves the cursor at row 17.
void DrawForm(Console& console, const Settings& settings);

}  // namespace dornake
