#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/pty_session.h"
#include "e2e/harness/screen_snapshot.h"

namespace dornake::bench {

// What one step sent and where it left the terminal.
struct StepResult {
  std::string name;
  std::uint64_t bytes = 0;      // sent in answer to the step's keys
  std::size_t lower_bound = 0;  // UpdateLowerBound from the screen before the step
  e2e::ScreenSnapshot screen;   // once the output had settled
};

// A program in a pseudo-terminal driven one step at a time: type keys, wait for the
// screen they should lead to and for the output to stop, then read the byte counter.
// A step that does not reach its screen throws, with the screen in the message: a
// figure is only taken from a run that did what it was meant to.
class SteppedRun {
 public:
  explicit SteppedRun(const e2e::SessionOptions& options);

  // The first step: from the start until `settled` holds.
  StepResult Start(std::string name, const e2e::Condition& settled);
  StepResult Step(std::string name, std::string_view keys, const e2e::Condition& settled);
  // Types `keys`, which end the program; waits for its end and the end of its output.
  StepResult Finish(std::string name, std::string_view keys);

  e2e::PtySession& session() { return *session_; }
  const e2e::ScreenSnapshot& screen() const { return screen_; }
  // Every step so far, without its screen.
  const std::vector<StepResult>& steps() const { return steps_; }
  std::uint64_t bytes() const { return screen_.bytes_received; }

 private:
  StepResult Settle(std::string name, const e2e::Condition& settled);
  StepResult Record(std::string name);

  std::unique_ptr<e2e::PtySession> session_;
  e2e::ScreenSnapshot screen_;  // as the last step left it; the blank terminal at first
  std::vector<StepResult> steps_;
};

// Waits until no output has come for a short while; false when the output ended.
bool WaitQuiet(e2e::PtySession& session);

inline constexpr std::chrono::milliseconds kStepTimeout{10000};

}  // namespace dornake::bench
