/*
 * Finds the system calls per typed key by running the same scripted session twice under strace,
 * with 5 and with 25 characters. The calls for starting, confirming and ending are in both totals,
 * so the difference leaves the cost of the extra keys.
 */
#include "bench/system_call_figures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/stepped_run.h"
#include "setup/flow/setup_form.h"
#include "testing/temp_directory.h"

namespace dornake::bench {

namespace {

// The calls on the "total" line of `strace -c`'s summary.
long TotalCalls(const std::string& summary_file) {
  std::ifstream in(summary_file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // The calls stand in the fourth column; the errors column after it may be blank, hence five
    // fields or more. "100.00 0.001 2 412 3 total" gives 412.
    if (fields.size() >= 5 && fields.back() == "total") return std::stol(fields[3]);
  }
  throw std::runtime_error("strace wrote no total to " + summary_file);
}

// A run under strace: the form, `typed` characters into the first entry line one at a
// time, Enter on every entry, Y, N. Gives the system calls of the whole run.
long CountRun(const Programs& programs, int typed) {
  const testing::TempDirectory folder;
  e2e::SessionOptions options = SetupOptions(programs, folder);
  const std::string summary = folder.File("strace.txt");
  // strace becomes the program started, with the setup program as its argument. -o sends the
  // summary to a file, as it would otherwise mix with the screen being checked.
  options.arguments = {"-f", "-c", "-o", summary, programs.setup};
  options.program = programs.strace;
  SteppedRun run(options);
  run.Start("form", FormDrawn());
  std::string text;
  for (int i = 0; i < typed; ++i) {
    // The letters start again at "a" after "z". The expected text grows with each key, so it
    // differs from what the last step left.
    text += static_cast<char>('a' + i % 26);
    run.Step("type", text.substr(text.size() - 1),
             EntryShows(SettingRow(1), text, static_cast<int>(text.size()), false));
  }
  // Enter on the first entry leads to the second, so the wait starts at 2; Enter on the last leads
  // to the prompt below.
  for (int n = 2; n <= kSettingCount; ++n) run.Step("enter", kEnter, e2e::EntryAwaited(n));
  run.Step("enter", kEnter, e2e::PromptAwaited(ConfirmPrompt.column, ConfirmPrompt.text));
  run.Step("yes", "Y", e2e::PromptAwaited(ManualPrompt.column, ManualPrompt.text));
  // The program must have ended before the summary is read, since strace writes its totals at the
  // end.
  run.Finish("no manual", "N");
  return TotalCalls(summary);
}

}  // namespace

void MeasureSystemCalls(const Programs& programs, Report& report) {
  if (programs.strace.empty()) {
    report.Unavailable("syscalls", "per_key", "System calls per typed key",
                       "strace is not installed");
    return;
  }
  constexpr int kFew = 5;
  constexpr int kMany = 25;
  const long few = CountRun(programs, kFew);
  const long many = CountRun(programs, kMany);
  // Totals of 900 and 860 differ by 40 over 20 extra keys: 2 calls per key, within the target.
  const double per_key = static_cast<double>(many - few) / (kMany - kFew);
  Figure figure;
  figure.section = "syscalls";
  figure.key = "per_key";
  figure.label = "System calls per typed key (strace)";
  figure.value = per_key;
  figure.unit = "calls/key";
  figure.beside = "runs of " + std::to_string(kMany) + " and " + std::to_string(kFew) +
                  " characters typed: " + std::to_string(many) + " - " + std::to_string(few) +
                  " calls";
  figure.target = "<= 3";
  figure.met = per_key <= 3;
  figure.data = {{"many", static_cast<double>(many)}, {"few", static_cast<double>(few)}};
  report.Add(std::move(figure));
}

}  // namespace dornake::bench
