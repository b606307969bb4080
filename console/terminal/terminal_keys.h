#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/model/key.h"
#include "console/render/renderer.h"
#include "console/terminal/byte_keys.h"
#include "console/terminal/terminal_answers.h"
#include "console/terminal/tty.h"

namespace dornake {

// The keys of a terminal host: decoded from what the terminal sends, or taken as the bytes
// of standard input when that is not the terminal (what is typed on the terminal is then no
// key); and the answers to the first frame's questions, which come back among them. The
// signal handlers give back what the terminal had as soon as its answers say it.
class TerminalKeys {
 public:
  // `gone`: what a read that finds the terminal closed calls; it does not return.
  // `silence_wait_ms`: how long a terminal that has said nothing is waited for. The
  // renderer learns from the answers whether a delete fills freed cells right.
  TerminalKeys(Tty& tty, int fd, std::optional<int> standard_input, KeyDecoder::Options options,
               Renderer& renderer, int silence_wait_ms, std::function<void()> gone);

  // Standard input's keys, when they are the keys.
  ByteKeys* standard_input() { return stdin_keys_ ? &*stdin_keys_ : nullptr; }
  const ByteKeys* standard_input() const { return stdin_keys_ ? &*stdin_keys_ : nullptr; }

  // The keys typed before raw mode began, which wait in the terminal's queue under the
  // settings `found`.
  void TakeTypedAhead(const termios& found);
  // Decodes what the terminal has sent so far; never waits. `ready_now`: a poll has just
  // found it readable, so the first read needs no poll of its own.
  void ReadTerminal(bool ready_now = false);
  // How long a wait for more may last before what is pending is taken as it is: a lone
  // ESC is Esc, half an answer is dropped; -1 without limit.
  int WaitMs() const;
  // That wait ran out.
  void TimedOut();

  bool Empty() const { return keys_.empty(); }
  Key Take();
  // Whether a key is there without asking the terminal again.
  bool Waiting() const;
  // Every key read and pending dropped. Answers still to come are not waited for: what
  // has come is read first, so that half an answer is kept to be finished, never typed.
  void Discard();

  // The questions to put in front of the first frame's write, once.
  std::string_view Ask(const TerminalTraits& traits, long long now) {
    return answers_.Ask(traits, now, decoder_);
  }
  bool AnswersAwaited() const { return answers_.Awaited(); }
  // Waits up to a bounded time for the answers still to come, so that none is left for
  // the shell or a child to read.
  void AwaitAnswers();
  // Nothing more is asked or waited for.
  void ForgoAnswers() { answers_.Forgo(decoder_); }
  const FoundTerminal& found() const { return answers_.found(); }

  // The cursor position report asked for, awaited up to `wait_ms`.
  std::optional<Position> AwaitCursorReport(int wait_ms);
  void ExpectCursorReport(bool expect) { decoder_.ExpectCursorReport(expect); }

 private:
  void TakeDecoded();
  // Takes what the terminal answered, as it comes.
  void TakeAnswers();
  [[noreturn]] void Gone();

  Tty& tty_;
  int fd_;
  std::optional<ByteKeys> stdin_keys_;
  Renderer& renderer_;
  std::function<void()> gone_;
  KeyDecoder decoder_;
  std::vector<Key> decoded_;
  std::deque<Key> keys_;
  TerminalAnswers answers_;
};

}  // namespace dornake
