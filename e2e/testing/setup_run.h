#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/pty_session.h"
#include "e2e/harness/screen_snapshot.h"
#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake::e2e {

using SettingTexts = std::array<std::string, 8>;

// The program under test: $DORNAKE_BINARY_DIR/dornake-setup.
std::string SetupProgram();
// The bytes of a fixture in e2e/testdata.
std::string TestData(std::string_view name);

// testdata/DORNAKE.CFG: eight plain settings, each line ending in CR LF.
inline const SettingTexts kFixtureSettings = {
    "Dornake Lawn & Garden Supply",
    "1428 Tamiami Trail",
    "Bradenton",
    "FL 34208",
    "(941) 555-0142",
    "1001",
    ".07",
    "R. Dornake",
};

// A configuration file as the program writes one: each setting, then CR LF.
std::string ConfigBytes(const SettingTexts& settings);

// The program on an 80x25 xterm-like terminal, in `folder`.
SessionOptions SetupSession(const testing::TempDirectory& folder);

// `program` with `arguments` after its name, without a terminal, in this process's folder
// and with a terminal session's environment: testing::RunProgram for the e2e tests.
testing::ProgramRun RunWithoutTerminal(const std::string& program,
                                       std::vector<std::string> arguments);

// The form's colours as users see them, as PC colour numbers: the one place the e2e tests
// hold them, checked through the harness's own colour tables rather than taken from the
// program. Every text, blank and entry in blue on cyan; the screen cleared at the start in
// black on cyan; at the end in white on black.
inline constexpr int kFormForeground = 1;   // blue
inline constexpr int kFormBackground = 3;   // cyan
inline constexpr int kClearForeground = 0;  // black
inline constexpr int kEndForeground = 7;    // white
inline constexpr int kEndBackground = 0;    // black

// The screen after the form is drawn with `shown` values (UTF-8, as the terminal
// shows them): every cell a cyan blank but the banner, labels and values in blue on
// cyan. Values up to 38 characters only.
ScreenSnapshot ExpectedForm(const SettingTexts& shown);

inline constexpr std::string_view kBanner = " DORNAKE SETUP PROGRAM  v 1.0 ";
inline constexpr std::string_view kConfirmPrompt = " SETUP COMPLETE......IS ALL CORRECT? (Y or N) ";
inline constexpr std::string_view kNumberPrompt = " PRESS NUMBER TO CHANGE ";
inline constexpr std::string_view kManualPrompt = "PRINT MANUAL TO LPT1: 1p (Y or N)         ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
inline constexpr int kPromptRow = 20;

// Row of setting n on the form, and the column where every value begins.
constexpr int SettingRow(int n) {
  return n + 8;
}
inline constexpr int kValueColumn = 43;

// The entry line of setting n waits for a key: the cursor shown at its value.
Condition EntryAwaited(int n);
// `prompt` written at (row 20, column) and its key awaited, the cursor hidden (where the
// drawing left it: a hidden cursor is not moved).
Condition PromptAwaited(int column, std::string_view prompt);

// Types `key` until the program ends, as a user does at "Hit any key": a key typed
// during the short pause before that wait is discarded.
std::optional<ExitStatus> PressUntilExit(PtySession& run, std::string_view key = "x");

// Root may write any file: tests of files a user may not write run the program as nobody,
// through setpriv.
inline constexpr const char* kDropToNobody = "/usr/bin/setpriv";
bool CanRunAsNobody();
// setpriv's arguments that run `program` as nobody, to which the program's own follow.
std::vector<std::string> AsNobody(const std::string& program);
// Gives `folder` the fixture's DORNAKE.CFG, read-only, in a folder anyone may write.
void WriteReadOnlyFixture(const testing::TempDirectory& folder);

// At the form: Enter on every entry, Y, then N at the manual offer; the run ends with 0.
::testing::AssertionResult SaveUnchanged(PtySession& run);

// Waits until the program has taken the terminal: no echo, no line editing.
::testing::AssertionResult TerminalTaken(PtySession& run);

}  // namespace dornake::e2e
