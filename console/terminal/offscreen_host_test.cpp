/*
 * Drives the host without a terminal through a fake one that scripts input bytes, their arrival
 * times, errors and short writes. The tests follow bytes from the input descriptor to keys, check
 * which faults end the input and which are retried, and read back what reached standard output and
 * standard error. The fake's clock shows whether a call waited.
 */
#include "console/terminal/offscreen_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "console/terminal/open_host.h"
#include "console/testing/fake_tty.h"

namespace dornake {
namespace {

using testing::FakeTty;

// The host keeps a reference to `tty_`, so `tty_` has to be declared before it and outlive it.
class OffscreenHostTest : public ::testing::Test {
 public:
  std::vector<Key> ReadAll() {
    std::vector<Key> keys;
    // The bound turns an input that never reports its end into a test failure instead of a hang;
    // the longest input here has 11 bytes.
    for (int guard = 0; guard < 1000; ++guard) {
      std::optional<Key> key = host_.WaitKey(screen_);
      if (!key) return keys;
      keys.push_back(*key);
    }
    ADD_FAILURE() << "the input never ended";
    return keys;
  }

  FakeTty tty_;
  Screen screen_;
  OffscreenHost host_{tty_, FakeTty::kInput, FakeTty::kOutput};
};

std::vector<Key> CharactersOf(std::string_view bytes) {
  std::vector<Key> keys;
  for (char c : bytes) keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
  return keys;
}

TEST_F(OffscreenHostTest, TheKeysAreTheBytesOfStandardInputUnchangedThenItsEnd) {
  // The length is given because of the zero byte: built from the literal alone, the string would
  // stop after the first 6 bytes.
  const std::string bytes("\x1b[A\r\n\x03\x00\xff,\"x", 11);
  tty_.Send(FakeTty::kInput, bytes);
  tty_.SendEnd(FakeTty::kInput, 50);
  EXPECT_EQ(ReadAll(), CharactersOf(bytes));
  EXPECT_EQ(host_.WaitKey(screen_), std::nullopt) << "the end is reported again";
  EXPECT_FALSE(host_.InputFailed()) << "an end is no failure";
  EXPECT_FALSE(host_.InputIsConsole());
  EXPECT_FALSE(host_.OutputIsConsole());
}

// Two keys cost exactly two one-byte reads; reading ahead into a buffer would take "cdef" away
// from the child.
TEST_F(OffscreenHostTest, BytesNotTakenAreLeftInTheInputForAChildProgram) {
  tty_.Send(FakeTty::kInput, "abcdef");
  EXPECT_EQ(host_.WaitKey(screen_), Key::Char('a'));
  EXPECT_EQ(host_.WaitKey(screen_), Key::Char('b'));
  EXPECT_EQ(tty_.Unread(FakeTty::kInput), "cdef");
}

TEST_F(OffscreenHostTest, KeyWaitingNeverWaitsAndLosesNothing) {
  EXPECT_FALSE(host_.KeyWaiting());
  // The byte arrives only at time 10 on the fake clock, so the next call must find nothing and
  // leave the clock at 0.
  tty_.Send(FakeTty::kInput, "q", 10);
  EXPECT_FALSE(host_.KeyWaiting());
  EXPECT_EQ(tty_.now, 0) << "KeyWaiting waited";
  tty_.now = 10;
  EXPECT_TRUE(host_.KeyWaiting());
  // The second call answers from the byte already held and reads nothing more, so the wait below
  // still gets 'q'.
  EXPECT_TRUE(host_.KeyWaiting());
  EXPECT_EQ(host_.WaitKey(screen_), Key::Char('q'));
}

// Each fault comes before one byte 'x' and the end of the input. A passing fault is retried until
// 'x' is taken; a lasting one ends the input at once, so 'x' stays unread.
TEST_F(OffscreenHostTest, ReadAndPollFaultsEitherWaitOnOrFailTheInput) {
  enum Where { kRead, kPoll };
  struct Case {
    Where where;
    int error;
    bool failed;  // true: the input ends as failed, and the byte is never taken
  };
  const Case cases[] = {
      {kRead, EINTR, false},  {kRead, EAGAIN, false},  // standard input opened without blocking
      {kRead, ENOMEM, false}, {kRead, EIO, true},     {kRead, EBADF, true},
      {kRead, EISDIR, true},                           // standard input a folder
      {kPoll, EINTR, false},  {kPoll, EAGAIN, false},  // the kernel short of memory
      {kPoll, ENOMEM, false}, {kPoll, EINVAL, true},  {kPoll, EFAULT, true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.where == kRead ? "read" : "poll") << " errno " << c.error);
    FakeTty tty;
    OffscreenHost host(tty, FakeTty::kInput, FakeTty::kOutput);
    if (c.where == kRead) {
      tty.SendError(FakeTty::kInput, c.error);
    } else {
      // Two errors in a row, so retrying the poll just once is not enough to reach the byte.
      tty.poll_errors = {c.error, c.error};
    }
    tty.Send(FakeTty::kInput, "x");
    tty.SendEnd(FakeTty::kInput);
    std::vector<Key> keys;
    while (std::optional<Key> key = host.WaitKey(screen_)) keys.push_back(*key);
    EXPECT_EQ(keys, c.failed ? std::vector<Key>{} : std::vector<Key>{Key::Char('x')});
    EXPECT_EQ(host.InputFailed(), c.failed);
    EXPECT_EQ(host.WaitKey(screen_), std::nullopt) << "the end is reported again";
  }
}

// Only 'a' has been read when the keys are dropped; 'b' is still in the descriptor and comes next.
TEST_F(OffscreenHostTest, DiscardKeysDropsWhatWasReadAhead) {
  tty_.Send(FakeTty::kInput, "ab");
  ASSERT_TRUE(host_.KeyWaiting());
  host_.DiscardKeys();
  EXPECT_EQ(host_.WaitKey(screen_), Key::Char('b'));
}

TEST_F(OffscreenHostTest, StandardOutputGetsEveryByteOverPartialWrites) {
  // Four bytes go out, then an interrupted call, then one byte; the last result leaves room for
  // the remaining 51 of the 56.
  tty_.write_results = {4, -EINTR, 1, 100};
  host_.WriteStandardOutput("File not found in module DRN3SET  at address 1000:0001\r\n");
  EXPECT_EQ(tty_.Written(FakeTty::kOutput),
            "File not found in module DRN3SET  at address 1000:0001\r\n");
}

TEST_F(OffscreenHostTest, AChildRunsWithoutAnyCursorPosition) {
  bool ran = false;
  EXPECT_EQ(host_.RunWithTerminalRestored(screen_, [&] { ran = true; }), std::nullopt);
  EXPECT_TRUE(ran);
}

// A terminal that can't show the screen: the run ends before it begins, and the end
// says why on standard error, once, after what the report wrote.
TEST_F(OffscreenHostTest, ARefusedTerminalIsNamedOnStandardErrorAtTheEnd) {
  constexpr int kError = 2;
  OffscreenHost refused(tty_, FakeTty::kInput, FakeTty::kOutput, OffscreenHost::Width::Refused,
                        TermRefusal("dumb", false), kError);
  EXPECT_FALSE(refused.SetWidth(screen_, 80));
  refused.WriteStandardOutput("Illegal function call\r\n");
  EXPECT_EQ(tty_.Written(kError), "");
  // The first call writes the refusal and empties it; the second must add nothing.
  refused.Restore(screen_);
  refused.Restore(screen_);
  EXPECT_EQ(tty_.Written(kError),
            "dornake-setup: TERM=dumb can't place the cursor anywhere on the screen, and the form "
            "needs that: set TERM to the name of your terminal\n");
  host_.Restore(screen_);
  // The first newline is also the last byte, so the three Restore calls wrote one line between
  // them. `host_` uses descriptor 2 by default, so its output would show up here too.
  EXPECT_EQ(tty_.Written(kError).find('\n'), tty_.Written(kError).size() - 1)
      << "a host that gave its width says nothing";
}

}  // namespace
}  // namespace dornake
