#pragma once

#include <string_view>

#include "console/keys/key_decoder.h"
#include "console/render/terminal_traits.h"
#include "console/terminal/terminal_reset.h"

namespace dornake {

// The questions the first frame asks the terminal (terminal_reset.h) and the answers to
// them, which come back among the keys: what the terminal had, and how long the program
// waits for the rest of them.
class TerminalAnswers {
 public:
  // The questions to put in front of the first frame's write, once; empty where the
  // terminal is not asked, or from the second call on. From then on `decoder` reads
  // answers until they are over.
  std::string_view Ask(const TerminalTraits& traits, long long now, KeyDecoder& decoder);
  // Takes the answers the decoder has read. True when this ends them: the device
  // attributes came, or the wait for them is over.
  bool Take(KeyDecoder& decoder, long long now);
  // Nothing is to be asked any more (the run ends before a frame was drawn).
  void Forgo();

  // Whether answers are still to come.
  bool Awaited() const { return state_ == State::Awaited; }
  // Until when they are waited for.
  long long deadline() const { return deadline_; }
  const FoundTerminal& found() const { return found_; }

 private:
  enum class State { NotSent, Awaited, Answered };
  State state_ = State::NotSent;
  long long deadline_ = 0;
  FoundTerminal found_;
};

}  // namespace dornake
