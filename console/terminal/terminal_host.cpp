#include "console/terminal/terminal_host.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/model/terminal_sequences.h"

namespace dornake {

namespace {

constexpr int kReportWaitMs = 500;  // for the cursor position report after a child
constexpr int kPauseMs = 300;       // the pause before "Hit any key to return to system"

// Waits up to a bounded time for the terminal's answers, the questions sent first: they may
// still wait in a first frame held for its bell.
void AwaitAnswers(TerminalFrames& frames, TerminalKeys& keys) {
  if (keys.AnswersAwaited()) frames.SendPending();
  keys.AwaitAnswers();
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Start(Tty& tty, const TerminalOptions& options) {
  // Read once: settings that can be read are a terminal's.
  termios found{};
  if (tty.GetAttributes(options.tty_fd, found) < 0) return nullptr;
  const termios raw = RawSettings(found);
  const std::string reset = ResetSequence(options.traits, FoundTerminal{});
  // Watched before raw mode begins, so that no signal can leave the terminal raw.
  const int notice_fd = tty.WatchSignals(SignalGuard{options.tty_fd, found, raw, reset});
  if (tty.SetAttributes(options.tty_fd, TCSADRAIN, raw) < 0) {
    tty.ForgetSignals();
    return nullptr;
  }
  return std::unique_ptr<TerminalHost>(new TerminalHost(tty, options, found, notice_fd));
}

TerminalHost::TerminalHost(Tty& tty, const TerminalOptions& options, const termios& found,
                           int notice_fd)
    : tty_(tty),
      found_(found),
      notice_fd_(notice_fd),
      reports_{options.output_fd, options.error_fd, std::nullopt},
      frames_(tty, options.tty_fd, options.traits, [this] { TerminalGone(); }),
      keys_(tty, options.tty_fd,
            tty.SameTerminal(options.input_fd, options.tty_fd)
                ? std::nullopt
                : std::optional<int>(options.input_fd),
            KeyDecoder::Options{options.term, options.multiplexer}, frames_.renderer(),
            options.silence_wait_ms, [this] { TerminalGone(); }) {
  frames_.ReadSize(true);
  if (!keys_.standard_input()) keys_.TakeTypedAhead(found_);
}

TerminalHost::~TerminalHost() {
  if (restored_) return;
  // Left without Restore (an exception): hand back what matters without drawing.
  (void)WriteAll(tty_, frames_.fd(), frames_.HandBack(keys_.found()));
  tty_.SetAttributes(frames_.fd(), TCSADRAIN, found_);
  tty_.ForgetSignals();
}

bool TerminalHost::SetWidth(const Screen&, int columns) {
  if (columns != kScreenColumns) return false;
  return frames_.FitScreen([this](int ms) {
    pollfd notice{notice_fd_, POLLIN, 0};
    if (tty_.Poll(&notice, 1, ms) > 0) TakeNotices();
  });
}

void TerminalHost::Present(const Screen& screen) {
  frames_.Present(screen, keys_);
}

void TerminalHost::Bell(const Screen& screen) {
  frames_.Bell(screen, keys_);
}

std::optional<Key> TerminalHost::WaitKey(const Screen& screen) {
  if (ByteKeys* input = keys_.standard_input()) {
    while (!input->Waiting() && !input->Ended()) {
      Present(screen);
      WaitForInput(-1);
    }
    return input->Take();
  }
  // Keys already read are taken first; for more, the wait's own poll finds them.
  while (keys_.Empty()) {
    Present(screen);
    if (!WaitForInput(keys_.WaitMs())) keys_.TimedOut();
  }
  return keys_.Take();
}

bool TerminalHost::KeyWaiting() {
  if (ByteKeys* input = keys_.standard_input()) return input->Waiting();
  return keys_.Waiting();
}

bool TerminalHost::KeyTyped() {
  if (!KeyWaiting()) (void)WaitForInput(0);
  return KeyWaiting();
}

void TerminalHost::DiscardKeys() {
  // Answers still to come are not waited for (a break acts at once), and the terminal's
  // queue is then kept: it may hold the rest of an answer, which is taken as one.
  const bool awaited = keys_.AnswersAwaited();
  keys_.Discard();
  if (!awaited) tty_.FlushInput(frames_.fd());
}

void TerminalHost::Pause() {
  const long long deadline = tty_.Milliseconds() + kPauseMs;
  for (int left = kPauseMs; left > 0; left = MillisecondsLeft(tty_, deadline)) {
    tty_.Poll(nullptr, 0, left);
  }
}

bool TerminalHost::OutputIsConsole() const {
  std::optional<bool>& known = reports_.output_is_console;
  if (!known) known = tty_.SameTerminal(reports_.output_fd, frames_.fd());
  return *known;
}

void TerminalHost::WriteStandardOutput(std::string_view bytes) {
  (void)WriteAll(tty_, reports_.output_fd, bytes);
}

bool TerminalHost::WaitForInput(int timeout_ms) {
  // The terminal is watched for its hang-up even while the keys come from elsewhere.
  // It is read for the answers to the queries too, whatever else is typed on it.
  ByteKeys* input = keys_.standard_input();
  const bool read_terminal = !input || keys_.AnswersAwaited();
  pollfd watched[3] = {
      {frames_.fd(), static_cast<short>(read_terminal ? POLLIN : 0), 0},
      {notice_fd_, POLLIN, 0},
      {input ? input->fd() : -1, POLLIN, 0},
  };
  const int result = tty_.Poll(watched, 3, timeout_ms);
  if (result < 0) {
    if (TryAgain(tty_, errno)) return true;
    TerminalGone();
  }
  if (result == 0) return false;
  if (watched[1].revents != 0) TakeNotices();
  if ((watched[0].revents & POLLIN) != 0) {
    keys_.ReadTerminal(true);
  } else if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    TerminalGone();
  }
  if (watched[2].revents != 0) input->ReadReady();
  return true;
}

void TerminalHost::TakeNotices() {
  char notices[16];
  for (;;) {
    const ssize_t got = tty_.Read(notice_fd_, notices, sizeof notices);
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      if (notices[i] == 'C' && !tty_.InBackground(frames_.fd())) {
        tty_.SetAttributes(frames_.fd(), TCSANOW, RawSettings(found_));
      }
      frames_.ReadSize();
      // Resized, or back from a stop: the next draw is a whole one.
      frames_.Invalidate();
    }
    if (static_cast<std::size_t>(got) < sizeof notices) return;
  }
}

std::optional<Position> TerminalHost::RunWithTerminalRestored(const Screen& screen,
                                                              const std::function<void()>& child) {
  AwaitAnswers(frames_, keys_);
  frames_.ShowForChild(screen);
  tty_.SetHolder(TerminalHolder::Child);
  tty_.SetAttributes(frames_.fd(), TCSADRAIN, found_);
  const auto take_back = [this] {
    // Held before raw mode is set: a stop in between then finds the terminal ours to hand
    // back.
    tty_.SetHolder(TerminalHolder::Program);
    tty_.SetAttributes(frames_.fd(), TCSADRAIN, RawSettings(found_));
    frames_.Invalidate();
  };
  try {
    child();
  } catch (...) {
    take_back();
    throw;
  }
  take_back();
  // Where the child left the cursor.
  keys_.ExpectCursorReport(true);
  frames_.Send(sequences::kCursorPositionRequest);
  return keys_.AwaitCursorReport(kReportWaitMs);
}

void TerminalHost::Restore(const Screen& screen) {
  if (restored_) return;
  AwaitAnswers(frames_, keys_);
  keys_.ForgoAnswers();  // nothing to ask at the end
  frames_.Final(screen, keys_);
  tty_.SetAttributes(frames_.fd(), TCSADRAIN, found_);
  tty_.ForgetSignals();
  restored_ = true;
  (void)WriteAll(tty_, reports_.error_fd, frames_.refusal());
}

[[noreturn]] void TerminalHost::TerminalGone() {
  // The other side has closed: restore what can still be restored, then end as a hang-up.
  tty_.SetAttributes(frames_.fd(), TCSANOW, found_);
  restored_ = true;
  tty_.ForgetSignals();
  tty_.EndAsSignal(SIGHUP);
  std::abort();  // EndAsSignal does not return; the compiler can't see that through the seam
}

}  // namespace dornake
