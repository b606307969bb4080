/*
 * Sets up, drives and checks runs of the setup program for the end-to-end tests. A test fills a
 * folder, takes session options for it, changes them where needed and starts a session from them.
 * The conditions built here then tell when the screen is ready for the next key, and the expected
 * form and file bytes are compared with what the run left. Failed preparation throws, while a wait
 * that fails comes back as an assertion result for the test to report.
 */
#include "e2e/testing/setup_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "e2e/harness/screen_assertions.h"

namespace dornake::e2e {

namespace {

struct Label {
  int column;
  const char* text;
};

// Each text ends just before kValueColumn: 21 + 22 characters and 15 + 28 both give 43. A changed
// label or column must keep that sum.
constexpr Label kLabels[8] = {
    {21, " 1 - Company Name   : "},       {21, " 2 - Street Address : "},
    {21, " 3 - City           : "},       {15, " 4 - State Zip (FL 34208) : "},
    {15, " 5 - Company Phone Number : "}, {15, " 6 - First Invoice Number : "},
    {15, " 7 - Tax Percent   (.07)  : "}, {15, " 8 - Checks payable to who: "},
};

}  // namespace

std::string SetupProgram() {
  const char* directory = std::getenv("DORNAKE_BINARY_DIR");
  // An empty value counts as unset; otherwise the path would become /dornake-setup, in the root
  // folder.
  if (directory == nullptr || *directory == 0) {
    throw std::runtime_error("DORNAKE_BINARY_DIR is not set: run the tests through ctest");
  }
  return std::string(directory) + "/dornake-setup";
}

std::string TestData(std::string_view name) {
  return testing::ReadFileBytes(std::filesystem::path(DORNAKE_E2E_TESTDATA) / name);
}

bool CanRunAsNobody() {
  return ::geteuid() == 0 && ::access(kDropToNobody, X_OK) == 0;
}

std::vector<std::string> AsNobody(const std::string& program) {
  // Root's supplementary groups are cleared too, since they could still give access that nobody
  // lacks.
  return {"--reuid=65534", "--regid=65534", "--clear-groups", program};
}

void WriteReadOnlyFixture(const testing::TempDirectory& folder) {
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  // chmod sets these modes whatever the umask, and comes after the write.
  if (::chmod(folder.File("DORNAKE.CFG").c_str(), 0444) != 0 ||
      ::chmod(folder.path().c_str(), 0777) != 0) {
    throw std::runtime_error("chmod failed in " + folder.path().string());
  }
}

::testing::AssertionResult SaveUnchanged(PtySession& run) {
  run.Type(std::string(8, '\r'));
  if (::testing::AssertionResult asked = ScreenReaches(run, PromptAwaited(15, kConfirmPrompt));
      !asked) {
    return asked;
  }
  run.Type("y");
  if (::testing::AssertionResult offered = ScreenReaches(run, PromptAwaited(25, kManualPrompt));
      !offered) {
    return offered;
  }
  run.Type("n");
  return ProgramEndsWith(run, ExitStatus::Exited(0));
}

std::string ConfigBytes(const SettingTexts& settings) {
  std::string bytes;
  for (const std::string& setting : settings) bytes += setting + "\r\n";
  return bytes;
}

SessionOptions SetupSession(const testing::TempDirectory& folder) {
  SessionOptions options;
  options.program = SetupProgram();
  options.environment = TerminalEnvironment();
  options.working_directory = folder.path().string();
  options.size = {25, 80};
  return options;
}

testing::ProgramRun RunWithoutTerminal(const std::string& program,
                                       std::vector<std::string> arguments) {
  // By convention a program's first argument is its own name, so callers pass only what follows
  // it.
  arguments.insert(arguments.begin(), program);
  return testing::RunProgram(program, arguments, TerminalEnvironment(),
                             std::filesystem::current_path());
}

ScreenSnapshot ExpectedForm(const SettingTexts& shown) {
  ScreenSnapshot form(25, 80);
  // The fill goes first, as it covers every cell; the texts then replace their part of it.
  form.Fill(kClearForeground, kFormBackground);
  form.Put(5, 27, " DORNAKE SETUP PROGRAM  v 1.0 ", kFormForeground, kFormBackground);
  for (int n = 1; n <= 8; ++n) {
    const Label& label = kLabels[n - 1];
    form.Put(SettingRow(n), label.column, label.text, kFormForeground, kFormBackground);
    form.Put(SettingRow(n), kValueColumn, shown[static_cast<std::size_t>(n - 1)], kFormForeground,
             kFormBackground);
  }
  return form;
}

Condition EntryAwaited(int n) {
  return CursorAt(SettingRow(n), kValueColumn) && CursorVisible(true);
}

Condition PromptAwaited(int column, std::string_view prompt) {
  return TextAt(kPromptRow, column, std::string(prompt)) && CursorVisible(false);
}

std::optional<ExitStatus> PressUntilExit(PtySession& run, std::string_view key) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  for (;;) {
    run.Type(key);
    if (std::optional<ExitStatus> status = run.WaitExit(std::chrono::milliseconds(250))) {
      return status;
    }
    // Checked only after a key and its wait, so at least one key is typed and the last wait may
    // pass the deadline by up to 250 ms.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  }
}

::testing::AssertionResult TerminalTaken(PtySession& run) {
  // The snapshot is ignored: echo and line editing are terminal settings, read from the session,
  // and both bits must be clear.
  const Condition raw{"the terminal without echo and line editing", [&run](const ScreenSnapshot&) {
                        return (run.Settings().c_lflag & (ECHO | ICANON)) == 0;
                      }};
  return ScreenReaches(run, raw);
}

}  // namespace dornake::e2e
