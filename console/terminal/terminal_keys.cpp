#include "console/terminal/terminal_keys.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace dornake {

namespace {

constexpr int kEscapeWaitMs = 30;  // a lone ESC is the Esc key after this long
constexpr std::size_t kReadChunk = 512;
constexpr int kReadRounds = 64;         // chunks taken in one go before the keys are looked at
constexpr int kReplyPieceWaitMs = 300;  // for the rest of an answer begun

}  // namespace

TerminalKeys::TerminalKeys(Tty& tty, int fd, std::optional<int> standard_input,
                           KeyDecoder::Options options, Renderer& renderer,
                           int silence_wait_ms, std::function<void()> gone)
    : tty_(tty),
      fd_(fd),
      renderer_(renderer),
      gone_(std::move(gone)),
      decoder_(std::move(options)),
      answers_(silence_wait_ms) {
  if (standard_input) stdin_keys_.emplace(tty, *standard_input);
}

void TerminalKeys::TakeTypedAhead(const termios& found) {
  // Raw mode has just begun: what the queue holds now came in under the normal mode.
  std::string typed;
  char chunk[kReadChunk];
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    if (tty_.Poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) break;
    const ssize_t got = tty_.Read(fd_, chunk, sizeof chunk);
    if (got <= 0) break;  // an error or a hang-up is met again by the first wait for a key
    typed.append(chunk, static_cast<std::size_t>(got));
    if (static_cast<std::size_t>(got) < sizeof chunk) break;
  }
  AsTyped(typed, found);
  decoder_.Feed(typed, decoded_);
  TakeDecoded();
}

void TerminalKeys::ReadTerminal(bool ready_now) {
  char chunk[kReadChunk];
  for (int round = 0; round < kReadRounds; ++round) {
    if (round > 0 || !ready_now) {
      pollfd ready{fd_, POLLIN, 0};
      if (tty_.Poll(&ready, 1, 0) <= 0) return;
      if ((ready.revents & POLLIN) == 0) Gone();
    }
    const ssize_t got = tty_.Read(fd_, chunk, sizeof chunk);
    if (got < 0 && TryAgain(tty_, errno)) return;
    if (got <= 0) Gone();  // end of file or EIO: the other side has closed
    decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(got)), decoded_);
    TakeDecoded();
    TakeAnswers();
    if (static_cast<std::size_t>(got) < sizeof chunk) return;
  }
}

int TerminalKeys::WaitMs() const {
  return decoder_.PendingReply() ? kReplyPieceWaitMs : decoder_.Pending() ? kEscapeWaitMs : -1;
}

void TerminalKeys::TimedOut() {
  decoder_.Timeout(decoded_);
  TakeDecoded();
  TakeAnswers();
}

Key TerminalKeys::Take() {
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalKeys::Waiting() const {
  // Only what the last read brought: asking the terminal again would cost a poll a key.
  // Half an answer of the terminal is no key on its way.
  return !keys_.empty() || (decoder_.Pending() && !decoder_.PendingReply());
}

void TerminalKeys::Discard() {
  if (answers_.Awaited()) ReadTerminal();
  keys_.clear();
  if (!decoder_.PendingReply()) decoder_.Timeout(decoded_);
  decoded_.clear();
  if (stdin_keys_) stdin_keys_->Discard();
}

void TerminalKeys::AwaitAnswers() {
  while (answers_.Awaited()) {
    const int left = MillisecondsLeft(tty_, answers_.EndDeadline());
    if (left == 0) {
      // Answers that never came leave the terminal to the reset of one that said nothing.
      answers_.Forgo(decoder_);
      return;
    }
    pollfd ready{fd_, POLLIN, 0};
    // Keys typed meanwhile are decoded with the answers and wait in order.
    if (tty_.Poll(&ready, 1, left) > 0) ReadTerminal();
    TakeAnswers();
  }
}

std::optional<Position> TerminalKeys::AwaitCursorReport(int wait_ms) {
  const long long deadline = tty_.Milliseconds() + wait_ms;
  std::optional<Position> report = decoder_.TakeCursorReport();
  for (int left = wait_ms; !report && left > 0; left = MillisecondsLeft(tty_, deadline)) {
    pollfd ready{fd_, POLLIN, 0};
    // Keys typed meanwhile are decoded with the report and wait in order.
    if (tty_.Poll(&ready, 1, left) > 0) ReadTerminal();
    report = decoder_.TakeCursorReport();
  }
  decoder_.ExpectCursorReport(false);
  return report;
}

void TerminalKeys::TakeDecoded() {
  // With standard input redirected, what is typed on the terminal is no key.
  if (!stdin_keys_) keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

void TerminalKeys::TakeAnswers() {
  if (answers_.Take(decoder_)) {
    tty_.SetResetSequence(ResetSequence(renderer_.traits(), answers_.found()));
    if (answers_.found().Answered()) renderer_.TrustDeleteFill();
  }
}

void TerminalKeys::Gone() {
  gone_();
  std::abort();  // `gone` does not return
}

}  // namespace dornake
