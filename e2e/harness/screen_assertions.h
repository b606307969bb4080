#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "e2e/harness/pty_session.h"

namespace dornake::e2e {

// Long enough for a loaded machine, short enough to keep a failing test quick.
inline constexpr std::chrono::milliseconds kWaitTimeout{5000};

// Waits for `condition`; on failure the message shows the condition and the screen.
::testing::AssertionResult ScreenReaches(PtySession& session, const Condition& condition,
                                         std::chrono::milliseconds timeout = kWaitTimeout);

// Waits for the program's end; on failure the message shows what happened instead.
::testing::AssertionResult ProgramEndsWith(PtySession& session, const ExitStatus& expected,
                                           std::chrono::milliseconds timeout = kWaitTimeout);

}  // namespace dornake::e2e
