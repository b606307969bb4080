/*
 * Checks how keys get from the terminal, or from redirected standard input, to ReadKey, by running
 * a TerminalHost on a FakeTty that keeps its own clock. A test queues bytes, errors or a hang-up
 * with the millisecond they arrive, reads keys through the console, then looks at what the fake
 * recorded: writes, unread bytes, flushes, settings. What the host looks at while starting, such
 * as the input modes and whether standard input is the terminal, has to be set on the fake before
 * Start. Tests that loop over cases call Fresh before each one, so that it gets a new host.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

using testing::Describe;
using testing::FakeTty;
using testing::FakeTtyEnded;
using testing::Printable;
using testing::SameSettings;
using testing::TerminalHostTest;

TEST_F(TerminalHostTest, KeysTypedAheadWaitInOrderAndAreTakenWithoutDrawingBetween) {
  Start();
  console_->Write("HELLO");
  // Six keys in one burst: ESC [ A is Up, and ESC [ 1 ; 5 D is Left with the modifier 5, which is
  // Ctrl.
  tty_.Send(FakeTty::kTerminal, "ab\x1b[Ac\x1b[1;5D\r");
  console_->Beep();
  host_->Present(console_->screen());
  host_->Pause();
  EXPECT_EQ(console_->ReadKey(), Key::Char('a'));
  // Counted after the first key. From here WaitKey finds keys already decoded and doesn't reach
  // its Present, so the count must hold through the other five.
  const std::size_t writes = tty_.Writes(FakeTty::kTerminal).size();
  EXPECT_TRUE(host_->KeyWaiting()) << "the rest came with the first";
  const std::vector<Key> expected = {Key::Char('b'), Key::Named(KeyName::Up), Key::Char('c'),
                                     Key::Named(KeyName::CtrlLeft), Key::Char(13)};
  const std::vector<Key> keys = ReadKeys(expected.size());
  EXPECT_EQ(keys, expected) << Describe(keys);
  EXPECT_EQ(tty_.Writes(FakeTty::kTerminal).size(), writes);
  EXPECT_FALSE(host_->KeyWaiting());
}

// A lone ESC may be the key or the start of a sequence. WaitKey settles it by a poll limited to
// WaitMs: when nothing comes in that time, TimedOut makes it the key.
TEST_F(TerminalHostTest, AnEscapeAloneIsTheEscKeyOnceTheShortWaitPasses) {
  struct Arrival {
    std::string bytes;
    long long at;
  };
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<Key> keys;
  };
  // The gaps bracket that wait: "[A" 10 ms behind its escape still completes Up, while an "a" 200
  // ms behind leaves the escape a key of its own.
  const Case cases[] = {
      {"alone", {{"\x1b", 0}}, {Key::Char(27)}},
      {"rest of the sequence soon after", {{"\x1b", 0}, {"[A", 10}}, {Key::Named(KeyName::Up)}},
      {"a key long after", {{"\x1b", 0}, {"a", 200}}, {Key::Char(27), Key::Char('a')}},
      {"two escapes apart", {{"\x1b", 0}, {"\x1b", 100}}, {Key::Char(27), Key::Char(27)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Start();
    for (const Arrival& arrival : c.arrivals) {
      tty_.Send(FakeTty::kTerminal, arrival.bytes, arrival.at);
    }
    const std::vector<Key> keys = ReadKeys(c.keys.size());
    EXPECT_EQ(keys, c.keys) << Describe(keys);
  }
}

// KeyWaiting must already say yes while the escape is undecided, since a key comes of it either
// way. The ReadKey after it sits out the short wait and gives 27.
TEST_F(TerminalHostTest, APendingEscapeCountsAsAKeyWaiting) {
  Start();
  tty_.Send(FakeTty::kTerminal, "a\x1b");
  EXPECT_EQ(console_->ReadKey(), Key::Char('a'));
  EXPECT_TRUE(host_->KeyWaiting());
  EXPECT_EQ(console_->ReadKey(), Key::Char(27));
  EXPECT_FALSE(host_->KeyWaiting());
}

// A key typed costs the poll that waits for it, its read, and the write of what it
// changed: what waits behind it is known from that read alone.
// Keys typed while the program started came in under the terminal's normal mode, where
// the kernel turned each Enter into a line feed: they are the keys that were typed.
TEST_F(TerminalHostTest, KeysTypedBeforeRawModeAreTheKeysTheUserTyped) {
  struct Case {
    const char* name;
    tcflag_t input_modes;  // the normal mode's
    std::vector<Key> keys;
  };
  const Key enter = Key::Char(13);
  const Key line_feed = Key::Char(10);
  // A queued line feed counts as Enter only if the normal mode could have made it from one: ICRNL
  // set and IGNCR clear. Then "N1\n\nY" gives N, 1, 13, 13, Y. With ICRNL off, or with IGNCR
  // dropping the carriage return before it is translated, a line feed was typed as such and stays
  // 10. The "\r\n" typed in raw mode is 13, 10 in each case.
  const Case cases[] = {
      {"Enter made a line feed",
       ICRNL | IXON,
       {Key::Char('N'), Key::Char('1'), enter, enter, Key::Char('Y'), enter, line_feed}},
      {"line feeds kept",
       IXON,
       {Key::Char('N'), Key::Char('1'), line_feed, line_feed, Key::Char('Y'), enter, line_feed}},
      {"carriage returns dropped",
       ICRNL | IGNCR,
       {Key::Char('N'), Key::Char('1'), line_feed, line_feed, Key::Char('Y'), enter, line_feed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Start reads these settings once, and the host passes them to TakeTypedAhead to interpret the
    // bytes queued before raw mode.
    tty_.settings.c_iflag = c.input_modes;
    tty_.Send(FakeTty::kTerminal, "N1\n\nY");   // queued before the start
    tty_.Send(FakeTty::kTerminal, "\r\n", 20);  // typed in raw mode
    Start();
    console_->Write("FORM");
    EXPECT_EQ(ReadKeys(c.keys.size()), c.keys);
  }
}

TEST_F(TerminalHostTest, AKeyCostsAPollAReadAndAWrite) {
  Start();
  console_->Write("FORM");
  tty_.Send(FakeTty::kTerminal, "a", 10);
  tty_.Send(FakeTty::kTerminal, "b", 20);
  ASSERT_EQ(console_->ReadKey(), Key::Char('a'));
  EXPECT_FALSE(host_->KeyWaiting());
  // Taken once the first key is in, so that the calls of the start and of the first frame stay out
  // of the difference.
  const int before = tty_.system_calls;
  console_->PutCharacter('a');
  ASSERT_EQ(console_->ReadKey(), Key::Char('b'));
  EXPECT_EQ(tty_.system_calls - before, 3);
}

// Bytes of redirected input are keys as they stand: ESC [ A gives 27, '[' and 'A' here, not Up,
// and no escape wait applies.
TEST_F(TerminalHostTest, RedirectedInputGivesItsBytesUndecodedThenItsEnd) {
  tty_.input_is_terminal = false;
  Start();
  EXPECT_FALSE(host_->InputIsConsole());
  tty_.Send(FakeTty::kInput, "\x1b[A\r\x03\xe9");
  tty_.Send(FakeTty::kTerminal, "zz");  // typed on the terminal: no key now
  tty_.SendEnd(FakeTty::kInput, 20);
  EXPECT_EQ(console_->ReadKey(), Key::Char(27));
  EXPECT_EQ(tty_.Unread(FakeTty::kInput), "[A\r\x03\xe9") << "one byte read at a time";
  // Asks for more keys than there are, so that reading runs into the end after the five bytes
  // left.
  const std::vector<Key> keys = ReadKeys(10);
  const std::vector<Key> expected = {Key::Char('['), Key::Char('A'), Key::Char(13), Key::Char(3),
                                     Key::Char(0xe9)};
  EXPECT_EQ(keys, expected) << Describe(keys);
  EXPECT_EQ(console_->ReadKey(), std::nullopt) << "the end is reported again";
  EXPECT_FALSE(host_->KeyWaiting());
}

TEST_F(TerminalHostTest, AReadErrorOnRedirectedInputFailsItAndAPassingOneIsTriedAgain) {
  // `failed` tells whether the error ends the input for good or the read is made again.
  struct Case {
    int error;
    bool failed;
  };
  for (const Case& c : {Case{EIO, true}, Case{EISDIR, true}, Case{EINTR, false},
                        Case{EAGAIN, false}, Case{ENOMEM, false}}) {
    SCOPED_TRACE(::testing::Message() << "errno " << c.error);
    Fresh();
    tty_.input_is_terminal = false;
    Start();
    tty_.SendError(FakeTty::kInput, c.error, 10);
    // Queued behind the error for the same moment, so it is reached only if the host reads again.
    tty_.Send(FakeTty::kInput, "y", 10);
    tty_.SendEnd(FakeTty::kInput, 20);
    const std::optional<Key> key = console_->ReadKey();
    EXPECT_EQ(key, c.failed ? std::nullopt : std::optional(Key::Char('y')));
    // ReadKey gives nullopt for a failure and for a plain end alike; InputFailed is what tells
    // them apart.
    EXPECT_EQ(host_->InputFailed(), c.failed);
    if (!c.failed) {
      EXPECT_EQ(console_->ReadKey(), std::nullopt);
      EXPECT_FALSE(host_->InputFailed()) << "the end is no failure";
    }
  }
}

TEST_F(TerminalHostTest, APollThatMayPassIfMadeAgainIsNoHangUp) {
  // poll(2): EAGAIN and ENOMEM say the kernel was short of memory for the moment.
  for (const bool input_is_terminal : {true, false}) {
    // Both loops of WaitKey are covered, the one for the terminal's keys and the one for standard
    // input. On such an error WaitForInput returns true, not false, so the loop polls again and no
    // timeout is reported to the keys.
    for (const int error : {EINTR, EAGAIN, ENOMEM}) {
      SCOPED_TRACE(::testing::Message() << "errno " << error << ", keys from "
                                        << (input_is_terminal ? "the terminal" : "standard input"));
      Fresh();
      tty_.input_is_terminal = input_is_terminal;
      Start();
      tty_.poll_errors = {error, error, error};
      tty_.Send(input_is_terminal ? FakeTty::kTerminal : FakeTty::kInput, "k", 10);
      EXPECT_EQ(console_->ReadKey(), Key::Char('k'));
      // All three errors were met, so the key came from a poll made after them.
      EXPECT_TRUE(tty_.poll_errors.empty());
    }
  }
}

// WaitKey presents the screen before each wait on standard input too, so the question shows even
// though its answer comes from elsewhere.
TEST_F(TerminalHostTest, RedirectedInputIsStillDrawnOnTheTerminal) {
  tty_.input_is_terminal = false;
  Start();
  tty_.Send(FakeTty::kInput, "y", 10);
  console_->Write("ASKED");
  EXPECT_EQ(console_->ReadKey(), Key::Char('y'));
  EXPECT_NE(tty_.Written(FakeTty::kTerminal).find("ASKED"), std::string::npos);
}

// The faults come in by different ways (a read, a write, the poll's own flags), but all must end
// in TerminalGone, which puts the found settings back, stops watching signals and ends as SIGHUP.
// The fake's end is an exception, so the test can look at the state left behind.
TEST_F(TerminalHostTest, ATerminalThatGoesAwayEndsTheRunAsAHangUp) {
  struct Case {
    const char* name;
    bool input_is_terminal;
    std::function<void(FakeTty&)> fault;
  };
  // The last case works because poll reports POLLHUP whether or not any event was asked for: the
  // terminal stays in the watched set even when it isn't read for keys.
  const Case cases[] = {
      {"read fails with EIO", true, [](FakeTty& t) { t.SendError(FakeTty::kTerminal, EIO, 10); }},
      {"read gives end of file", true, [](FakeTty& t) { t.SendEnd(FakeTty::kTerminal, 10); }},
      {"poll gives a hang-up", true, [](FakeTty& t) { t.HangUp(10); }},
      {"write fails with EIO", true, [](FakeTty& t) { t.write_results = {-EIO}; }},
      {"write fails with EPIPE", true, [](FakeTty& t) { t.write_results = {-EPIPE}; }},
      {"hang-up while the keys come from standard input", false, [](FakeTty& t) { t.HangUp(10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    tty_.input_is_terminal = c.input_is_terminal;
    Start();
    console_->Write("HELLO");
    c.fault(tty_);
    try {
      console_->ReadKey();
      ADD_FAILURE() << "the run went on";
    } catch (const FakeTtyEnded& ended) {
      EXPECT_EQ(ended.signal, SIGHUP);
    }
    ASSERT_FALSE(tty_.settings_tried.empty());
    EXPECT_TRUE(SameSettings(tty_.settings_tried.back(), found_)) << "what can be restored is";
    EXPECT_FALSE(tty_.watching);
    // TerminalGone marks the host as restored, so its destructor must return before it writes the
    // reset sequence. The console goes first, as it is built on the host.
    const std::size_t writes = tty_.Writes(FakeTty::kTerminal).size();
    console_.reset();
    host_.reset();
    EXPECT_EQ(tty_.Writes(FakeTty::kTerminal).size(), writes) << "nothing more is sent once gone";
  }
}

// Once the terminal's answers are in, the terminal's queue is flushed too; while they are
// still to come it is read instead, so that no part of one is flushed and the rest typed.
TEST_F(TerminalHostTest, DiscardKeysDropsWhatWasTyped) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "answers to come");
    Fresh();
    Start();
    // The device attributes answer, ESC [ ? 62 ; 22 c, ends the wait for answers even with no
    // other before it. The escape at the end stays undecided in the decoder, so the discard has to
    // clear that too, or it would come out ahead of "z".
    tty_.Send(FakeTty::kTerminal, answered ? "abc\x1b[?62;22c\x1b" : "abc\x1b");
    EXPECT_EQ(console_->ReadKey(), Key::Char('a'));
    EXPECT_TRUE(host_->KeyWaiting());
    // Arrives now but is not read yet, so it is still in the terminal's queue when the discard
    // comes.
    tty_.Send(FakeTty::kTerminal, "de", tty_.now);
    host_->DiscardKeys();
    EXPECT_EQ(tty_.input_flushes, answered ? 1 : 0);
    // Empty in both cases, by the flush or by reading.
    EXPECT_EQ(tty_.Unread(FakeTty::kTerminal), "");
    tty_.Send(FakeTty::kTerminal, "z", tty_.now + 10);
    EXPECT_EQ(console_->ReadKey(), Key::Char('z'));
  }
}

// Pause polls no descriptor at all, so the key at 100 ms neither cuts its 300 ms short nor is
// read, and the next ReadKey still finds it.
TEST_F(TerminalHostTest, PauseWaitsWithoutTakingTheKeys) {
  Start();
  tty_.Send(FakeTty::kTerminal, "a", 100);
  host_->Pause();
  EXPECT_GE(tty_.now, 100) << "the key arrived during the pause";
  EXPECT_EQ(tty_.Unread(FakeTty::kTerminal), "a");
  EXPECT_EQ(console_->ReadKey(), Key::Char('a'));
}

TEST_F(TerminalHostTest, StandardInputAndOutputAreTheConsoleOnlyWhenTheyAreTheTerminal) {
  struct Case {
    bool input_is_terminal;
    bool output_is_terminal;
  };
  const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "input " << c.input_is_terminal << ", output " << c.output_is_terminal);
    Fresh();
    // Set before Start, where the host decides for good whether keys come from the terminal.
    // OutputIsConsole asks at its first call and keeps the answer, so each case needs its own
    // host.
    tty_.input_is_terminal = c.input_is_terminal;
    tty_.output_is_terminal = c.output_is_terminal;
    Start();
    EXPECT_EQ(host_->InputIsConsole(), c.input_is_terminal);
    EXPECT_EQ(host_->OutputIsConsole(), c.output_is_terminal);
    // A report goes straight to the standard output descriptor, not through the frames, with its
    // bytes unchanged whether or not that is the terminal.
    host_->WriteStandardOutput("report\r\n");
    EXPECT_EQ(tty_.Written(FakeTty::kOutput), "report\r\n");
  }
}

}  // namespace
}  // namespace dornake
