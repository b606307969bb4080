/*
 * Runs the setup dialogue from cleared screen to exit status: the settings are loaded, shown in a
 * form, edited, confirmed and saved, and then the manual is offered. One Settings object passes by
 * reference through the editing steps, and the file is written only after the user has confirmed.
 * A failure thrown as RunEnd at any step skips the rest and becomes the status in RunSetup.
 */
#include "setup/flow/setup_flow.h"

#include <optional>

#include "console/model/program_end.h"
#include "setup/entry/field_entry.h"
#include "process/file_size_signal.h"
#include "setup/file/settings_file.h"
#include "setup/flow/setup_form.h"

namespace dornake {

namespace {

void SetColour(Console& console, FormColourPair pair) {
  console.SetColour(pair.foreground, pair.background);
}

void WritePrompt(Console& console, const Prompt& prompt) {
  console.Locate(PromptRow, prompt.column);
  console.WriteLine(prompt.text);
}

bool IsYes(std::string_view answer) {
  return SameText(answer, "Y") || SameText(answer, "y");
}

bool IsNo(std::string_view answer) {
  return SameText(answer, "N") || SameText(answer, "n");
}

}  // namespace

// An empty entry keeps the loaded value: text at setting 1 and a bare Return at the others changes
// setting 1 alone.
void EditAll(Console& console, Settings& settings) {
  for (int n = 1; n <= kSettingCount; ++n) {
    console.Locate(SettingRow(n), ValueColumn);
    std::string entry = ReadEntry(console);
    if (!SameText(entry, "")) settings[n] = std::move(entry);
  }
}

// Only Y or N in either case is acted on; any other key beeps and asks again. After N one setting
// is changed, then the question returns.
void ConfirmLoop(Console& console, Settings& settings) {
  for (;;) {
    console.Beep();
    WritePrompt(console, ConfirmPrompt);
    const std::string answer = ReadKey(console);
    console.Locate(PromptRow, ConfirmBlankColumn);
    console.WriteSpaces(ConfirmBlankWidth);
    if (IsYes(answer)) return;
    if (IsNo(answer)) ChangeByNumber(console, settings);
  }
}

// Asks until the number is within 1 to kSettingCount, which keeps the row and index valid. Unlike
// in EditAll, an empty entry is stored.
void ChangeByNumber(Console& console, Settings& settings) {
  int n = 0;
  for (;;) {
    WritePrompt(console, NumberPrompt);
    n = NumericValue(ReadKey(console));
    if (n >= 1 && n <= kSettingCount) break;
    console.Beep();
  }
  console.Locate(SettingRow(n), ValueColumn);
  console.WriteSpaces(ChangeBlankWidth);
  // Blanking wrote across the field, so the cursor goes back to its start.
  console.Locate(SettingRow(n), ValueColumn);
  settings[n] = ReadEntry(console);
}

// Any key but N prints the manual.
void OfferManual(Console& console, const InterpreterContext& interpreter) {
  console.Beep();
  WritePrompt(console, ManualPrompt);
  if (!IsNo(ReadKey(console))) PrintManual(console, interpreter);
}

void WatchForBreak(Console& console) {
  // The question answered is gone from the screen while the save waits.
  if (console.BreakTypedMeanwhile()) BreakRun();
}

int RunSetup(Console& console, SetupSystem& system) {
  // Ignored from the first write to a file on, the save's or the report's on a redirected
  // standard output: the start, which only reads, spares the call.
  std::optional<IgnoredFileSizeSignal> size_limit;
  try {
    console.SetWidth(kScreenColumns);
    SetColour(console, FormColours.start_clear);
    console.Clear();
    SetColour(console, FormColours.dialogue);

    Settings settings;
    LoadSettings(settings, system.files);
    DrawForm(console, settings);
    EditAll(console, settings);
    ConfirmLoop(console, settings);
    size_limit.emplace();
    SaveSettings(settings, system.files,
                 LockWait{system.lock_wait_milliseconds, [&] { WatchForBreak(console); }});
    OfferManual(console, system.interpreter);

    SetColour(console, FormColours.end_clear);
    console.Clear();
    // The normal end also leaves through the catch below, which holds the only return.
    EndRun();
  } catch (const RunEnd& end) {
    // Still empty when the run ended before the save, as after a failed load.
    if (!size_limit) size_limit.emplace();
    return FinishRun(console, end);
  }
}

}  // namespace dornake
