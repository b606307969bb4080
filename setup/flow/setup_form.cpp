/*
 * Draws the opening form from the label table, whose index starts at 0 while settings are numbered
 * from 1.
 */
#include "setup/flow/setup_form.h"

namespace dornake {

void DrawForm(Console& console, const Settings& settings) {
  console.Locate(BannerRow, BannerColumn);
  console.WriteLine(Banner);
  console.Beep();
  for (int n = 1; n <= kSettingCount; ++n) {
    const SettingLabel& label = Labels[n - 1];
    console.Locate(SettingRow(n), label.column);
    console.Write(label.text);
    // No Locate is needed: the label ends just before ValueColumn, as 21 + 22 = 43 and 15 + 28 =
    // 43.
    console.WriteLine(settings[n]);
  }
}

}  // namespace dornake
