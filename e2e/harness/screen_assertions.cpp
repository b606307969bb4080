/*
 * Turns a wait on a PtySession into a gtest result, so that a test can assert it directly and a
 * failure carries the outcome of the wait and a dump of the screen.
 */
#include "e2e/harness/screen_assertions.h"

namespace dornake::e2e {

::testing::AssertionResult ScreenReaches(PtySession& session, const Condition& condition,
                                         std::chrono::milliseconds timeout) {
  if (session.WaitFor(condition, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen did not show " << condition.description << " within " << timeout.count()
         << " ms" << (session.OutputEnded() ? " (the output had ended)" : "") << "\n"
         << session.Screen().Dump();
}

::testing::AssertionResult ProgramEndsWith(PtySession& session, const ExitStatus& expected,
                                           std::chrono::milliseconds timeout) {
  const std::optional<ExitStatus> status = session.WaitExit(timeout);
  // When WaitExit returns no status the optional is empty, and an empty optional never equals a
  // value, so that case ends in the failure below, where `status` is tested again to choose the
  // wording.
  if (status == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected the program to end with " << expected.Describe() << ", but "
         << (status ? "it ended with " + status->Describe()
                    : "it still ran after " + std::to_string(timeout.count()) + " ms")
         << "\n"
         << session.Screen().Dump();
}

}  // namespace dornake::e2e
