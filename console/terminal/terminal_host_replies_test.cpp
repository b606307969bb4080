// The host asks the terminal what it has (cursor style, blink, visibility) after the first
// frame and gives that back at the end; the answers come among the keys and never become
// keys, and nothing of them is left unread for the shell or a child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/program_end.h"
#include "console/terminal/terminal_host.h"
#include "console/terminal/terminal_reset.h"
#include "console/testing/pty_child.h"
#include "console/testing/terminal_host_fixture.h"

namespace dornake {
namespace {

using testing::FakeTty;
using testing::Printable;
using testing::TerminalHostTest;

// A steady bar, xterm's blink mode off, the cursor shown; then the device attributes.
constexpr std::string_view kAnswers = "\x1bP1$r6 q\x1b\\\x1b[?12;2$y\x1b[?25;1$y\x1b[?62;22c";
constexpr std::string_view kGivenBack = "\x1b[m\x1b[6 q\x1b[?25h";

// A new host whose first frame (with the queries) has gone out.
void StartWithAFrame(TerminalHostTest& test) {
  test.Fresh();
  test.Start();
  test.console_->Write("FORM");
  test.console_->Beep();
  test.host_->Present(test.console_->screen());
}

TEST_F(TerminalHostTest, TheQueriesGoBeforeTheFirstFrameInItsWrite) {
  Start();
  console_->Write("FORM");
  console_->Beep();
  host_->Present(console_->screen());
  const std::vector<std::string> writes = tty_.Writes(FakeTty::kTerminal);
  ASSERT_EQ(writes.size(), 1u);
  const std::string queries(TerminalQueries(TerminalTraits{}));
  EXPECT_EQ(writes[0].find(queries), 0u) << Printable(writes[0]);
  EXPECT_NE(writes[0].find("FORM"), std::string::npos) << Printable(writes[0]);
  EXPECT_EQ(writes[0].back(), '\a');
  console_->Write("MORE");
  console_->Beep();
  EXPECT_EQ(tty_.Writes(FakeTty::kTerminal).back().find(queries), std::string::npos)
      << "asked once";
}

TEST_F(TerminalHostTest, AnswersAmongKeysAreNoKeysAndAreGivenBackAtTheEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // as the terminal sends them, 5 ms apart
  };
  const std::string answers(kAnswers);
  const Case cases[] = {
      {"in one piece, between keys", {"a" + answers + "b"}},
      {"a byte at a time",
       [&] {
         std::vector<std::string> bytes{"a"};
         for (char c : answers) bytes.emplace_back(1, c);
         bytes.emplace_back("b");
         return bytes;
       }()},
      {"split inside the status string",
       {"a\x1bP1$r", "6 q\x1b\\\x1b[?12;2", "$y\x1b[?25;1$y", "\x1b[?62;22cb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithAFrame(*this);
    long long at = 5;
    for (const std::string& piece : c.pieces) tty_.Send(FakeTty::kTerminal, piece, at += 5);
    EXPECT_EQ(ReadKeys(2), (std::vector<Key>{Key::Char('a'), Key::Char('b')}));
    EXPECT_EQ(Printable(tty_.guard_reset), Printable(kGivenBack)) << "a signal gives it back too";
    host_->Restore(console_->screen());
    EXPECT_TRUE(tty_.Written(FakeTty::kTerminal).ends_with(kGivenBack))
        << Printable(tty_.Written(FakeTty::kTerminal));
  }
}

// The questions go at 0 ms. A terminal that has said nothing may be behind a link with a
// round trip of 2 s; one that has begun to answer sends the rest right behind.
TEST_F(TerminalHostTest, TheEndWaitsForAnswersStillToComeAndNoLonger) {
  struct Piece {
    std::string_view bytes;
    long long at;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string_view reset;
    long long ended_by;  // the end's wait is over by then
  };
  const Case cases[] = {
      {"answers on their way", {{kAnswers, 200}}, kGivenBack, 200},
      {"answers over a 2 s round trip", {{kAnswers, 2000}}, kGivenBack, 2000},
      {"one answer, the rest lost", {{"\x1bP1$r6 q\x1b\\", 100}}, "\x1b[m\x1b[6 q\x1b[?25h", 1000},
      {"a terminal that never answers", {}, "\x1b[m\x1b[0 q\x1b[?25h", 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithAFrame(*this);
    for (const Piece& piece : c.pieces) tty_.Send(FakeTty::kTerminal, piece.bytes, piece.at);
    host_->Restore(console_->screen());
    EXPECT_TRUE(tty_.Written(FakeTty::kTerminal).ends_with(c.reset))
        << Printable(tty_.Written(FakeTty::kTerminal));
    EXPECT_EQ(tty_.Unread(FakeTty::kTerminal), "") << "left for the shell";
    EXPECT_LE(tty_.now, c.ended_by) << "waited longer than an answer takes";
  }
}

// The write that first holds `text`, and when it went.
const FakeTty::Event* WriteWith(const FakeTty& tty, std::string_view text) {
  for (const FakeTty::Event& event : tty.events) {
    if (event.kind == FakeTty::Event::Write && event.bytes.find(text) != std::string::npos) {
      return &event;
    }
  }
  return nullptr;
}

// Ctrl-C at 10 ms, while the answers are still to come: "*Break*" at once, a short pause,
// and the key typed at 400 ms ends the run whenever the answers come, before it, cut
// around the pause or after it.
TEST_F(TerminalHostTest, ABreakActsAtOnceAndOnlyAKeyEndsItsWaitWhateverTheAnswersDo) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, long long>> pieces;
    std::string_view reset;
  };
  const std::string answers(kAnswers);
  const Case cases[] = {
      {"never answered", {}, "\x1b[m\x1b[0 q\x1b[?25h"},
      {"during the pause", {{answers, 200}}, kGivenBack},
      {"cut by the pause's end", {{answers.substr(0, 12), 200}, {answers.substr(12), 350}}, kGivenBack},
      {"between the pause and the key", {{answers, 350}}, kGivenBack},
      {"after the key", {{answers, 1500}}, kGivenBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithAFrame(*this);
    tty_.Send(FakeTty::kTerminal, "\x03", 10);
    for (const auto& [bytes, at] : c.pieces) tty_.Send(FakeTty::kTerminal, bytes, at);
    tty_.Send(FakeTty::kTerminal, "k", 400);
    ASSERT_EQ(console_->ReadKey(), Key::Char(3));
    EXPECT_EQ(FinishRun(*console_, RunEnd{RunEnd::Kind::Break, 0, {}}), kExitBreak);
    const FakeTty::Event* shown = WriteWith(tty_, "*Break*");
    ASSERT_NE(shown, nullptr);
    EXPECT_LE(shown->at, 10) << "the break waited";
    const FakeTty::Event* end = WriteWith(tty_, c.reset);
    ASSERT_NE(end, nullptr) << Printable(tty_.Written(FakeTty::kTerminal));
    EXPECT_GE(end->at, 400) << "something before the key ended the run";
    EXPECT_EQ(tty_.Unread(FakeTty::kTerminal), "") << "the key, or an answer, left unread";
    for (const FakeTty::Event& event : tty_.events) {
      if (event.kind == FakeTty::Event::Wait && event.at < 400) {
        EXPECT_LE(event.timeout, 300) << "a wait before the key at " << event.at;
      }
    }
  }
}

// On a real terminal that doesn't answer, with the wait for its answers made long: the break
// shows at once and a key ends the run; the answers, come at last, end the wait for them.
TEST(TerminalHostPtyTest, ABreakOnATerminalThatNeverAnswersActsAtOnce) {
  testing::PtyChild child(termios{}, [](int slave, int) {
    TerminalOptions options;
    options.tty_fd = slave;
    options.input_fd = slave;
    options.output_fd = slave;
    options.silence_wait_ms = 10 * 60 * 1000;
    std::unique_ptr<TerminalHost> host = TerminalHost::Start(SystemTty(), options);
    if (!host) return 2;
    Console console(*host);
    console.Write("READY");
    if (console.ReadKey() != Key::Char(3)) return 3;
    return FinishRun(console, RunEnd{RunEnd::Kind::Break, 0, {}}) == kExitBreak ? 0 : 4;
  });
  ASSERT_TRUE(child.WaitOutput("READY", 0, 20000));
  child.Type("\x03");
  ASSERT_TRUE(child.WaitOutput("*Break*", 0, 20000)) << Printable(child.output());
  ASSERT_TRUE(child.WaitOutput("Hit any key to return to system", 0, 20000));
  // The answers, then a key; keys that land in the pause are discarded, so the key is
  // typed again until one ends the run.
  child.Type("\x1b[?62;22c");
  std::optional<int> status;
  for (int tries = 0; tries < 100 && !status; ++tries) {
    child.Type("k");
    status = child.WaitStatus(false, 200);
  }
  ASSERT_TRUE(status) << "no key ended the run";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// Over a link slower than the first second, answers come after keys typed meanwhile and
// between them; none is a key, and what they say is given back.
TEST_F(TerminalHostTest, AnswersLaterThanAnySecondAreNoKeys) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, long long>> pieces;
  };
  const std::string answers(kAnswers);
  const Case cases[] = {
      {"after the keys", {{"a", 300}, {"b", 900}, {answers, 1500}}},
      {"between the keys", {{"a", 1100}, {answers, 1400}, {"b", 1600}}},
      {"cut, with a key between",
       {{"a", 1200}, {answers.substr(0, 9), 1300}, {answers.substr(9), 1310}, {"b", 2400}}},
      {"with the first key", {{"a" + answers + "b", 1900}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithAFrame(*this);
    for (const auto& [bytes, at] : c.pieces) tty_.Send(FakeTty::kTerminal, bytes, at);
    EXPECT_EQ(ReadKeys(2), (std::vector<Key>{Key::Char('a'), Key::Char('b')}));
    tty_.Send(FakeTty::kTerminal, "c", tty_.now + 10);
    EXPECT_EQ(ReadKeys(1), (std::vector<Key>{Key::Char('c')})) << "nothing of them came in between";
    EXPECT_EQ(Printable(tty_.guard_reset), Printable(kGivenBack)) << "a signal gives it back";
    host_->Restore(console_->screen());
    EXPECT_TRUE(tty_.Written(FakeTty::kTerminal).ends_with(kGivenBack))
        << Printable(tty_.Written(FakeTty::kTerminal));
  }
}

TEST_F(TerminalHostTest, WithRedirectedInputTheAnswersAreStillReadFromTheTerminal) {
  tty_.input_is_terminal = false;
  Start();
  tty_.Send(FakeTty::kInput, "k", 50);
  tty_.Send(FakeTty::kTerminal, kAnswers, 10);
  console_->Write("FORM");
  EXPECT_EQ(console_->ReadKey(), Key::Char('k'));
  host_->Restore(console_->screen());
  EXPECT_TRUE(tty_.Written(FakeTty::kTerminal).ends_with(kGivenBack))
      << Printable(tty_.Written(FakeTty::kTerminal));
  EXPECT_EQ(tty_.Unread(FakeTty::kTerminal), "");
}

TEST_F(TerminalHostTest, AChildStartsOnlyOnceTheAnswersAreIn) {
  Start();
  console_->Write("FORM");
  console_->Beep();
  tty_.Send(FakeTty::kTerminal, kAnswers, 100);
  host_->RunWithTerminalRestored(console_->screen(), [&] {
    EXPECT_EQ(tty_.Unread(FakeTty::kTerminal), "") << "the child would read the answers";
  });
}

TEST_F(TerminalHostTest, TheLinuxConsoleIsNotAskedAndGetsItsOwnCursorBack) {
  TerminalOptions options = Options();
  options.traits.cursor_style = CursorStyle::LinuxConsole;
  options.term = "linux";
  found_ = tty_.settings;
  host_ = TerminalHost::Start(tty_, options);
  ASSERT_NE(host_, nullptr);
  console_ = std::make_unique<Console>(*host_);
  console_->ShowCursor(CursorShape::Block);
  console_->Beep();
  host_->Restore(console_->screen());
  const std::string written = tty_.Written(FakeTty::kTerminal);
  EXPECT_EQ(written.find("\x1bP"), std::string::npos) << Printable(written);
  EXPECT_EQ(written.find(" q"), std::string::npos) << Printable(written);
  EXPECT_NE(written.find("\x1b[?4c"), std::string::npos) << Printable(written);
  EXPECT_TRUE(written.ends_with("\x1b[m\x1b[?0c\x1b[?25h")) << Printable(written);
}

// Half an answer read with a key is no key waiting: typed-ahead keys are not waited for
// behind it.
TEST_F(TerminalHostTest, HalfAnAnswerIsNoKeyWaiting) {
  StartWithAFrame(*this);
  tty_.Send(FakeTty::kTerminal, "a\x1bP1$r6", 5);
  EXPECT_EQ(console_->ReadKey(), Key::Char('a'));
  EXPECT_FALSE(host_->KeyWaiting());
}

}  // namespace
}  // namespace dornake
