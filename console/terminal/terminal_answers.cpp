/*
 * Moves one way from unasked to answered: Ask hands out the questions and turns on the decoder's
 * reply reading, Take files replies into found_, and Forgo ends the exchange.
 */
#include "console/terminal/terminal_answers.h"

namespace dornake {

namespace {

// From when the questions go: for the rest of the answers once one has come.
constexpr int kRestWaitMs = 1000;

}  // namespace

std::string_view TerminalAnswers::Ask(const TerminalTraits& traits, long long now,
                                      KeyDecoder& decoder) {
  if (state_ != State::NotSent) return {};
  const std::string_view questions = TerminalQueries(traits);
  if (questions.empty()) {
    state_ = State::Answered;
    return {};
  }
  state_ = State::Awaited;
  asked_at_ = now;
  decoder.ExpectReplies(true);
  return questions;
}

bool TerminalAnswers::Take(KeyDecoder& decoder) {
  if (state_ != State::Awaited) return false;
  bool taken = false;
  for (const TerminalReply& reply : decoder.TakeReplies()) {
    taken = true;
    switch (reply.kind) {
      case TerminalReply::Kind::StatusString:
        TakeStatusReport(reply.text, found_);
        break;
      case TerminalReply::Kind::ModeReport:
        TakeModeReport(reply.mode, reply.value, found_);
        break;
      case TerminalReply::Kind::DeviceAttributes:
        // Replies behind this one in the same batch are still filed; later calls return false.
        Forgo(decoder);
        break;
    }
  }
  answered_ = answered_ || taken;
  return taken;
}

void TerminalAnswers::Forgo(KeyDecoder& decoder) {
  // Before Ask there is no reply reading to turn off, but a later Ask then returns nothing.
  if (state_ == State::Awaited) decoder.ExpectReplies(false);
  state_ = State::Answered;
}

long long TerminalAnswers::EndDeadline() const {
  // Counted from the asking: asked at 5000, the default 7500 becomes 6000 after any answer,
  // possibly already past.
  return asked_at_ + (answered_ ? kRestWaitMs : silence_wait_ms_);
}

}  // namespace dornake
