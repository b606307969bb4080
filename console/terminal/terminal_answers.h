#pragma once

#include <string_view>

#include "console/keys/key_decoder.h"
#include "console/render/terminal_traits.h"
#include "console/terminal/terminal_reset.h"

namespace dornake {

// The questions the first frame asks the terminal (terminal_reset.h) and the answers to
// them, which come back among the keys: what the terminal had, and how long the end of a
// run waits for the rest of them. Until the device attributes come, answers are read as
// answers whenever they arrive: over a slow link they may come after any key.
class TerminalAnswers {
 public:
  // How long a terminal that has said nothing is waited for, from when the questions go
  // (a round trip of about 2 s).
  static constexpr int kSilenceWaitMs = 2500;

  explicit TerminalAnswers(int silence_wait_ms = kSilenceWaitMs)
      : silence_wait_ms_(silence_wait_ms) {}

  // The questions to put in front of the first frame's write, once; empty where the
  // terminal is not asked, or from the second call on. From then on `decoder` reads
  // answers until they are over.
  std::string_view Ask(const TerminalTraits& traits, long long now, KeyDecoder& decoder);
  // Takes the answers the decoder has read. True when what the terminal had is known
  // better than before: an answer came, or the device attributes ended the answers.
  bool Take(KeyDecoder& decoder);
  // Nothing is to be asked any more (the run ends before a frame was drawn), or nothing
  // more is waited for (the end's wait is over): what has not come is taken as unknown.
  void Forgo(KeyDecoder& decoder);

  // Whether answers are still to come.
  bool Awaited() const { return state_ == State::Awaited; }
  // Until when the end of a run, or a child's start, waits for them: a terminal that has
  // begun to answer sends the rest right behind, one that has said nothing yet may be at
  // the other end of a slow link.
  long long EndDeadline() const;
  const FoundTerminal& found() const { return found_; }

 private:
  enum class State { NotSent, Awaited, Answered };
  int silence_wait_ms_;
  State state_ = State::NotSent;
  long long asked_at_ = 0;
  bool answered_ = false;  // some answer has come
  FoundTerminal found_;
};

}  // namespace dornake
