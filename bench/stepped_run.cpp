/*
 * Drives a program through named steps and measures each as the change from the screen the last
 * step left. Settle waits for the expected screen, then for quiet, and has Record take the
 * figures. Record alone moves screen_ on after construction, so each byte falls to one step. Start
 * comes first, then the steps, then Finish.
 */
#include "bench/stepped_run.h"

#include <stdexcept>

#include "bench/update_bound.h"
#include "e2e/harness/virtual_terminal.h"

namespace dornake::bench {

namespace {

// Output that comes this long after the screen was reached still belongs to the step.
constexpr std::chrono::milliseconds kQuiet{40};

[[noreturn]] void Fail(const std::string& step, const std::string& what,
                       const e2e::ScreenSnapshot& screen) {
  throw std::runtime_error("step \"" + step + "\": " + what + "\n" + screen.Dump());
}

}  // namespace

// Any new output starts the quiet period again, so a steady stream keeps this waiting.
bool WaitQuiet(e2e::PtySession& session) {
  for (;;) {
    const std::uint64_t before = session.BytesReceived();
    const e2e::Condition more{"more output", [before](const e2e::ScreenSnapshot& screen) {
                                return screen.bytes_received > before;
                              }};
    if (!session.WaitFor(more, kQuiet)) return !session.OutputEnded();
  }
}

SteppedRun::SteppedRun(const e2e::SessionOptions& options) {
  // A blank terminal of the same size gives the first step a screen to be measured from.
  screen_ = e2e::VirtualTerminal(options.size).Snapshot();
  session_ = std::make_unique<e2e::PtySession>(options);
}

StepResult SteppedRun::Start(std::string name, const e2e::Condition& settled) {
  return Settle(std::move(name), settled);
}

StepResult SteppedRun::Step(std::string name, std::string_view keys,
                            const e2e::Condition& settled) {
  // If the screen already matched, the wait would succeed before the program had answered the
  // keys.
  if (settled.holds(screen_)) {
    Fail(name, "the screen already shows " + settled.description + " before the keys", screen_);
  }
  session_->Type(keys);
  return Settle(std::move(name), settled);
}

StepResult SteppedRun::Finish(std::string name, std::string_view keys) {
  session_->Type(keys);
  if (!session_->WaitExit(kStepTimeout)) Fail(name, "the program did not end", session_->Screen());
  return Record(std::move(name));
}

StepResult SteppedRun::Settle(std::string name, const e2e::Condition& settled) {
  if (!session_->WaitFor(settled, kStepTimeout)) {
    Fail(name, "the screen did not come to " + settled.description, session_->Screen());
  }
  WaitQuiet(*session_);
  StepResult result = Record(std::move(name));
  // Output that came during the quiet wait may have changed the screen, so the condition is tested
  // again.
  if (!settled.holds(result.screen)) {
    Fail(result.name, "later output undid " + settled.description, result.screen);
  }
  return result;
}

StepResult SteppedRun::Record(std::string name) {
  StepResult result;
  result.name = std::move(name);
  result.screen = session_->Screen();
  // The counter runs over the whole session: 1200 before and 1260 after make 60 bytes for this
  // step.
  result.bytes = result.screen.bytes_received - screen_.bytes_received;
  result.lower_bound = UpdateLowerBound(screen_, result.screen);
  screen_ = result.screen;
  // Stored with an empty screen, so a long run does not keep a snapshot for each step.
  steps_.push_back(StepResult{result.name, result.bytes, result.lower_bound, {}});
  return result;
}

}  // namespace dornake::bench
