#include <stdexcept>
#include <string>

#include "bench/stepped_run.h"
#include "bench/wire_figures.h"
#include "setup/flow/setup_form.h"

namespace dornake::bench {

namespace {

// What the run types for each setting, over the fixture's values.
const e2e::SettingTexts kTyped = {
    "Dornake Garden Centre",
    "2210 Manatee Avenue West",
    "Palmetto",
    "FL 34221",
    "(941) 555-0199",
    "2001",
    ".075",
    "Dornake Garden Centre",
};
const std::string kChangedCity = "Sarasota";

e2e::Condition PromptWithBells(const Prompt& prompt, int bells) {
  return e2e::PromptAwaited(prompt.column, prompt.text) && e2e::BellsAtLeast(bells);
}

// Types `value` key by key into the entry line of setting n, then Enter.
void TypeEntry(SteppedRun& run, int n, const std::string& value, const e2e::Condition& next) {
  std::string typed;
  for (const char c : value) {
    typed += c;
    run.Step("type", std::string(1, c),
             EntryShows(SettingRow(n), typed, static_cast<int>(typed.size()), false));
  }
  run.Step("enter", kEnter, next);
}

// The bytes of the run's step `name` beside its lower bound, and `handing_back` more
// for what the end of a run must send besides that no screen shows; met at `most` times.
void StepFigure(Report& report, const SteppedRun& run, const std::string& name,
                const std::string& key, const std::string& label, double most = 1.25,
                std::size_t handing_back = 0) {
  for (const StepResult& step : run.steps()) {
    if (step.name != name) continue;
    report.Add(
        BytesAgainstBound("run", key, label, step.bytes, step.lower_bound + handing_back, most));
    return;
  }
  throw std::runtime_error("the whole run has no step " + name);
}

}  // namespace

void MeasureWholeRun(const Programs& programs, Report& report) {
  const testing::TempDirectory folder;
  SteppedRun run(SetupOptions(programs, folder));
  run.Start("form", FormDrawn());
  int bells = 1;
  for (int n = 1; n <= kSettingCount; ++n) {
    const std::string& value = kTyped[static_cast<std::size_t>(n - 1)];
    TypeEntry(
        run, n, value,
        n < kSettingCount ? e2e::EntryAwaited(n + 1) : PromptWithBells(ConfirmPrompt, ++bells));
  }
  run.Step("no", "N", PromptWithBells(NumberPrompt, bells));
  const int changed = 3;
  run.Step("number", std::to_string(changed),
           e2e::TextAt(SettingRow(changed), ValueColumn, std::string(ChangeBlankWidth, ' ')) &&
               e2e::EntryAwaited(changed));
  TypeEntry(run, changed, kChangedCity, PromptWithBells(ConfirmPrompt, ++bells));
  run.Step("yes", "Y", PromptWithBells(ManualPrompt, ++bells));
  run.Finish("no manual", "N");

  e2e::SettingTexts saved = kTyped;
  saved[changed - 1] = kChangedCity;
  if (folder.Read("DORNAKE.CFG") != e2e::ConfigBytes(saved)) {
    throw std::runtime_error("the whole run did not save the settings it typed");
  }

  double bytes = 0;
  double bound = 0;
  for (const StepResult& step : run.steps()) {
    bytes += static_cast<double>(step.bytes);
    bound += static_cast<double>(step.lower_bound);
  }
  const double ratio = bytes / bound;
  Figure figure;
  figure.section = "run";
  figure.key = "bytes";
  figure.label = "Whole run: 8 entries, N, change 3, Y, N";
  figure.value = bytes;
  figure.unit = "bytes";
  figure.beside = "sum of lower bounds " + Number(bound) + " over " +
                  std::to_string(run.steps().size()) + " updates (x" + Number(ratio) + ")";
  figure.target = "<= 1.1 x sum of lower bounds";
  figure.met = ratio <= 1.1;
  figure.data = {{"lower_bound", bound},
                 {"ratio", ratio},
                 {"updates", static_cast<double>(run.steps().size())}};
  report.Add(std::move(figure));

  StepFigure(report, run, "yes", "yes_step", "Whole run: the \"Y\" step (the manual offer drawn)");
  // The end also resets the pen to the terminal's own colours (ESC [ m), which no cell of
  // the cleared screen shows; the cursor's style and visibility handed back are on the
  // screen, in its bound. (DECSCUSR sets the blink with the style: nothing more is due.)
  // Nothing of it need be sent twice: met at the bound itself.
  constexpr std::size_t kPenReset = 3;
  StepFigure(report, run, "no manual", "final_clear",
             "Whole run: the final clear and the terminal handed back", 1.0, kPenReset);
}

}  // namespace dornake::bench
