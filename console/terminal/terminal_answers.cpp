#include "console/terminal/terminal_answers.h"

namespace dornake {

namespace {

constexpr int kAnswersWaitMs = 1000;  // for the answers, from when the questions go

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
  deadline_ = now + kAnswersWaitMs;
  decoder.ExpectReplies(true);
  return questions;
}

bool TerminalAnswers::Take(KeyDecoder& decoder, long long now) {
  if (state_ != State::Awaited) return false;
  bool ended = false;
  for (const TerminalReply& reply : decoder.TakeReplies()) {
    switch (reply.kind) {
      case TerminalReply::Kind::StatusString:
        TakeStatusReport(reply.text, found_);
        break;
      case TerminalReply::Kind::ModeReport:
        TakeModeReport(reply.mode, reply.value, found_);
        break;
      case TerminalReply::Kind::DeviceAttributes:
        ended = true;
        break;
    }
  }
  if (!ended && now < deadline_) return false;
  // Answers that never came leave the terminal to the reset of one that said nothing.
  state_ = State::Answered;
  decoder.ExpectReplies(false);
  return true;
}

void TerminalAnswers::Forgo() {
  if (state_ == State::NotSent) state_ = State::Answered;
}

}  // namespace dornake
