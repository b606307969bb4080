#include "bench/startup_figures.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/stepped_run.h"

namespace dornake::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  double ms;
  std::unique_ptr<e2e::PtySession> session;  // still running
};

// Milliseconds from the start of the program to `drawn`.
Frame TimeToFrame(const e2e::SessionOptions& options, const e2e::Condition& drawn) {
  const Clock::time_point start = Clock::now();
  auto session = std::make_unique<e2e::PtySession>(options);
  if (!session->WaitFor(drawn, kStepTimeout)) {
    throw std::runtime_error(options.program + " did not draw its form:\n" +
                             session->Screen().Dump());
  }
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
          std::move(session)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double TimeSetup(const Programs& programs) {
  const testing::TempDirectory folder;
  return TimeToFrame(SetupOptions(programs, folder), FormDrawn()).ms;
}

// One dialog run; on the first, its bytes too.
double TimeDialog(const Programs& programs, std::optional<DialogBytes>& bytes) {
  const testing::TempDirectory folder;
  Frame frame = TimeToFrame(DialogOptions(programs, folder), DialogDrawn());
  if (bytes) return frame.ms;
  e2e::PtySession& owned = *frame.session;
  WaitQuiet(owned);
  DialogBytes measured;
  measured.form = owned.BytesReceived();
  constexpr int kTyped = 10;
  for (int i = 0; i < kTyped; ++i) {
    const std::uint64_t before = owned.BytesReceived();
    owned.Type("x");
    const e2e::Condition answered{"dialog's answer", [before](const e2e::ScreenSnapshot& screen) {
                                    return screen.bytes_received > before;
                                  }};
    if (!owned.WaitFor(answered, kStepTimeout)) throw std::runtime_error("dialog took no key");
    WaitQuiet(owned);
  }
  measured.per_character = static_cast<double>(owned.BytesReceived() - measured.form) / kTyped;
  bytes = measured;
  return frame.ms;
}

}  // namespace

std::optional<DialogBytes> MeasureStartup(const Programs& programs, int runs, Report& report) {
  std::vector<double> setup;
  std::vector<double> dialog;
  std::optional<DialogBytes> bytes;
  for (int i = 0; i < runs; ++i) {
    setup.push_back(TimeSetup(programs));
    if (!programs.dialog.empty()) dialog.push_back(TimeDialog(programs, bytes));
  }
  Figure figure;
  figure.section = "startup";
  figure.key = "first_frame";
  figure.label = "Start-up to the first complete frame (median of " + std::to_string(runs) + ")";
  figure.value = Median(setup);
  figure.unit = "ms";
  figure.data = {{"runs", runs}};
  if (dialog.empty()) {
    figure.beside = "dialog not installed: no peer";
  } else {
    const double peer = Median(dialog);
    const double ratio = figure.value / peer;
    figure.beside = "dialog --form " + Number(peer) + " ms (x" + Number(ratio) + ")";
    figure.target = "<= 1 x dialog --form";
    figure.met = ratio <= 1.0;
    figure.data.push_back({"dialog_ms", peer});
    figure.data.push_back({"ratio", ratio});
  }
  report.Add(std::move(figure));
  if (bytes) {
    Figure typed;
    typed.section = "startup";
    typed.key = "dialog_per_character";
    typed.label = "Peer: dialog --form bytes per character typed";
    typed.value = bytes->per_character;
    typed.unit = "bytes/key";
    typed.beside = "for comparison with the keys above";
    report.Add(std::move(typed));
  }
  return bytes;
}

void AddFormAgainstDialog(std::uint64_t form_bytes, const std::optional<DialogBytes>& dialog,
                          Report& report) {
  if (!dialog) {
    report.Unavailable("form", "against_dialog", "Form: bytes against dialog --form",
                       "dialog is not installed");
    return;
  }
  const double share = static_cast<double>(form_bytes) / static_cast<double>(dialog->form);
  Figure figure;
  figure.section = "form";
  figure.key = "against_dialog";
  figure.label = "Form: bytes against dialog --form";
  figure.value = static_cast<double>(form_bytes);
  figure.unit = "bytes";
  figure.beside =
      "dialog --form " + std::to_string(dialog->form) + " (1/" + Number(1.0 / share) + ")";
  figure.target = "<= 1/8 of dialog --form";
  figure.met = share <= 1.0 / 8;
  figure.data = {{"dialog_bytes", static_cast<double>(dialog->form)}, {"share", share}};
  report.Add(std::move(figure));
}

}  // namespace dornake::bench
