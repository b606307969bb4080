#include "console/terminal/terminal_host.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/model/terminal_sequences.h"
#include "console/render/flowed_screen.h"

namespace dornake {

namespace {

constexpr int kEscapeWaitMs = 30;   // a lone ESC is the Esc key after this long
constexpr int kResizeWaitMs = 200;  // for the terminal to obey a resize request
constexpr int kResizeSliceMs = 20;  // the size is read again at least this often meanwhile
constexpr int kReportWaitMs = 500;  // for the cursor position report after a child
constexpr int kPauseMs = 300;       // the pause before "Hit any key to return to system"
constexpr std::size_t kReadChunk = 512;
constexpr int kReadRounds = 64;   // chunks taken in one go before the keys are looked at
constexpr int kMinimumRows = 24;  // with 24 rows, row 25 is kept in the model only

constexpr int kRepliesWaitMs = 1000;    // for the answers to the queries, from when they go
constexpr int kReplyPieceWaitMs = 300;  // for the rest of an answer begun

std::string SizeRequest(int rows, int columns) {
  return sequences::WindowSize(rows, columns);
}

int Remaining(Tty& tty, long long deadline) {
  return static_cast<int>(std::max(0LL, deadline - tty.Milliseconds()));
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Start(Tty& tty, const TerminalOptions& options) {
  termios found{};
  if (!tty.IsTerminal(options.tty_fd) || tty.GetAttributes(options.tty_fd, found) < 0) {
    return nullptr;
  }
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
      fd_(options.tty_fd),
      found_(found),
      raw_(RawSettings(found)),
      notice_fd_(notice_fd),
      output_is_console_(tty.SameTerminal(options.output_fd, options.tty_fd)),
      output_fd_(options.output_fd),
      renderer_(options.traits),
      decoder_(KeyDecoder::Options{options.traits.utf8, options.term, options.multiplexer}) {
  if (!tty.SameTerminal(options.input_fd, options.tty_fd))
    stdin_keys_.emplace(tty, options.input_fd);
  ReadSize();
}

TerminalHost::~TerminalHost() {
  if (restored_) return;
  // Left without Restore (an exception): hand back what matters without drawing.
  (void)WriteAll(tty_, fd_, ResetSequence(renderer_.traits(), found_terminal_) + SizeBack());
  tty_.SetAttributes(fd_, TCSADRAIN, found_);
  tty_.ForgetSignals();
}

TerminalHost::Size TerminalHost::ReadSize() {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  winsize size{};
  // A terminal that gives no size (0 by 0) is taken to be 80 by 25.
  if (tty_.WindowSize(fd_, size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  window_ = Window{rows, columns};
  TerminalTraits traits = renderer_.traits();
  traits.rows = std::min(rows, kScreenRows);
  traits.columns = std::min(columns, kScreenColumns);
  traits.width = columns;
  traits.height = rows;
  if (traits.rows != renderer_.traits().rows || traits.columns != renderer_.traits().columns ||
      traits.width != renderer_.traits().width || traits.height != renderer_.traits().height) {
    renderer_.SetTraits(traits);
  }
  return rows >= kMinimumRows && columns >= kScreenColumns ? Size::Fits : Size::TooSmall;
}

std::string TerminalHost::SizeBack() {
  if (!window_found_) return {};
  ReadSize();
  if (window_.rows == window_found_->rows && window_.columns == window_found_->columns) return {};
  return SizeRequest(window_found_->rows, window_found_->columns);
}

bool TerminalHost::SetWidth(const Screen&, int columns) {
  if (columns != kScreenColumns) return false;
  if (ReadSize() == Size::Fits) return true;
  window_found_ = window_;
  // Only what is missing is asked for: a window wide enough keeps its width, and one
  // tall enough its rows.
  out_ += SizeRequest(window_.rows >= kMinimumRows ? window_.rows : kScreenRows,
                      std::max(window_.columns, kScreenColumns));
  Flush();
  const long long deadline = tty_.Milliseconds() + kResizeWaitMs;
  for (int left = kResizeWaitMs; left > 0; left = Remaining(tty_, deadline)) {
    pollfd notice{notice_fd_, POLLIN, 0};
    if (tty_.Poll(&notice, 1, std::min(left, kResizeSliceMs)) > 0) TakeNotices();
    if (ReadSize() == Size::Fits) return true;
  }
  flowed_ = true;
  return false;
}

void TerminalHost::Present(const Screen& screen) {
  Render(screen);
  Flush();
}

void TerminalHost::Bell(const Screen& screen) {
  // The text before the bell shows before it; the cursor is not hidden and shown again
  // around it. Before the first frame the bell waits for it, so that it is drawn once.
  if (queries_ == Queries::NotSent && !flowed_ && !bell_due_) {
    bell_due_ = true;
    return;
  }
  Render(screen, true);
  out_ += sequences::kBell;
  Flush();
}

void TerminalHost::Render(const Screen& screen, bool before_bell) {
  if (flowed_) {
    std::string flowed = FlowedScreen(screen, window_.columns, renderer_.traits().utf8);
    if (flowed != flowed_shown_) out_ += flowed;
    flowed_shown_ = std::move(flowed);
    RingDueBell();
    return;
  }
  if (queries_ == Queries::NotSent) {
    // In the first frame's write, before it: the terminal answers in order, so what it
    // reports is what it had before the frame changed anything.
    const std::string_view queries = TerminalQueries(renderer_.traits());
    queries_ = queries.empty() ? Queries::Answered : Queries::Awaited;
    if (!queries.empty()) {
      out_ += queries;
      queries_deadline_ = tty_.Milliseconds() + kRepliesWaitMs;
      decoder_.ExpectReplies(true);
    }
  }
  if (before_bell) {
    renderer_.RenderBeforeBell(screen, out_);
  } else {
    renderer_.Render(screen, out_);
  }
  RingDueBell();
}

void TerminalHost::RingDueBell() {
  if (bell_due_) out_ += sequences::kBell;
  bell_due_ = false;
}

void TerminalHost::TakeReplies() {
  if (queries_ != Queries::Awaited) return;
  bool ended = false;
  for (const TerminalReply& reply : decoder_.TakeReplies()) {
    switch (reply.kind) {
      case TerminalReply::Kind::StatusString:
        TakeStatusReport(reply.text, found_terminal_);
        break;
      case TerminalReply::Kind::ModeReport:
        TakeModeReport(reply.mode, reply.value, found_terminal_);
        break;
      case TerminalReply::Kind::DeviceAttributes:
        ended = true;
        break;
    }
  }
  if (!ended && tty_.Milliseconds() < queries_deadline_) return;
  // Answers that never came leave the terminal to the reset of a terminal that said nothing.
  queries_ = Queries::Answered;
  decoder_.ExpectReplies(false);
  tty_.SetResetSequence(ResetSequence(renderer_.traits(), found_terminal_));
}

void TerminalHost::AwaitReplies() {
  while (queries_ == Queries::Awaited) {
    const int left = Remaining(tty_, queries_deadline_);
    pollfd ready{fd_, POLLIN, 0};
    // Keys typed meanwhile are decoded with the answers and wait in order.
    if (left > 0 && tty_.Poll(&ready, 1, left) > 0) ReadTerminal();
    TakeReplies();
  }
}

void TerminalHost::Flush() {
  std::string_view rest = out_;
  while (!rest.empty()) {
    const ssize_t put = tty_.Write(fd_, rest.data(), rest.size());
    if (put > 0) {
      rest.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd_, POLLOUT, 0};
      if (tty_.Poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
    }
    TerminalGone();
  }
  out_.clear();
}

std::optional<Key> TerminalHost::WaitKey(const Screen& screen) {
  if (stdin_keys_) {
    while (!stdin_keys_->Waiting() && !stdin_keys_->Ended()) {
      Present(screen);
      WaitForInput(queries_ == Queries::Awaited ? Remaining(tty_, queries_deadline_) : -1);
      TakeReplies();
    }
    return stdin_keys_->Take();
  }
  // Keys already read are taken first; for more, the wait's own poll finds them.
  while (keys_.empty()) {
    Present(screen);
    const int wait = decoder_.PendingReply() ? kReplyPieceWaitMs
                     : decoder_.Pending()    ? kEscapeWaitMs
                                             : -1;
    if (!WaitForInput(wait)) {
      decoder_.Timeout(decoded_);
      TakeDecoded();
      TakeReplies();
    }
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalHost::KeyWaiting() {
  if (stdin_keys_) return stdin_keys_->Waiting();
  // Only what the last read brought: asking the terminal again would cost a poll a key.
  // Half an answer of the terminal is no key on its way.
  return !keys_.empty() || (decoder_.Pending() && !decoder_.PendingReply());
}

void TerminalHost::DiscardKeys() {
  // The answers to the queries may wait among the keys: they are read, not thrown away.
  AwaitReplies();
  keys_.clear();
  decoder_.Timeout(decoded_);
  decoded_.clear();
  if (stdin_keys_) stdin_keys_->Discard();
  tty_.FlushInput(fd_);
}

void TerminalHost::Pause() {
  const long long deadline = tty_.Milliseconds() + kPauseMs;
  for (int left = kPauseMs; left > 0; left = Remaining(tty_, deadline)) {
    tty_.Poll(nullptr, 0, left);
  }
}

void TerminalHost::WriteStandardOutput(std::string_view bytes) {
  (void)WriteAll(tty_, output_fd_, bytes);
}

bool TerminalHost::WaitForInput(int timeout_ms) {
  // The terminal is watched for its hang-up even while the keys come from elsewhere.
  // It is read for the answers to the queries too, whatever else is typed on it.
  const bool read_terminal = !stdin_keys_ || queries_ == Queries::Awaited;
  pollfd watched[3] = {
      {fd_, static_cast<short>(read_terminal ? POLLIN : 0), 0},
      {notice_fd_, POLLIN, 0},
      {stdin_keys_ ? stdin_keys_->fd() : -1, POLLIN, 0},
  };
  const int result = tty_.Poll(watched, 3, timeout_ms);
  if (result < 0) {
    if (TryAgain(tty_, errno)) return true;
    TerminalGone();
  }
  if (result == 0) return false;
  if (watched[1].revents != 0) TakeNotices();
  if ((watched[0].revents & POLLIN) != 0) {
    ReadTerminal(true);
  } else if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    TerminalGone();
  }
  if (watched[2].revents != 0) stdin_keys_->ReadReady();
  return true;
}

void TerminalHost::ReadTerminal(bool ready_now) {
  char chunk[kReadChunk];
  for (int round = 0; round < kReadRounds; ++round) {
    if (round > 0 || !ready_now) {
      pollfd ready{fd_, POLLIN, 0};
      if (tty_.Poll(&ready, 1, 0) <= 0) return;
      if ((ready.revents & POLLIN) == 0) TerminalGone();
    }
    const ssize_t got = tty_.Read(fd_, chunk, sizeof chunk);
    if (got < 0 && TryAgain(tty_, errno)) return;
    if (got <= 0) TerminalGone();  // end of file or EIO: the other side has closed
    decoder_.Feed(std::string_view(chunk, static_cast<std::size_t>(got)), decoded_);
    TakeDecoded();
    TakeReplies();
    if (static_cast<std::size_t>(got) < sizeof chunk) return;
  }
}

void TerminalHost::TakeDecoded() {
  // With standard input redirected, what is typed on the terminal is no key.
  if (!stdin_keys_) keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

void TerminalHost::TakeNotices() {
  char notices[16];
  for (;;) {
    const ssize_t got = tty_.Read(notice_fd_, notices, sizeof notices);
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      if (notices[i] == 'C' && !tty_.InBackground(fd_)) {
        tty_.SetAttributes(fd_, TCSANOW, raw_);
      }
      ReadSize();
      // Resized, or back from a stop: the next draw is a whole one.
      renderer_.Invalidate();
    }
    if (static_cast<std::size_t>(got) < sizeof notices) return;
  }
}

std::optional<Position> TerminalHost::RunWithTerminalRestored(const Screen& screen,
                                                              const std::function<void()>& child) {
  if (bell_due_) Present(screen);  // the first frame, its questions and its bell
  AwaitReplies();
  renderer_.Render(screen, out_);
  renderer_.ShowCursorForChild(screen, out_);
  Flush();
  tty_.SetHolder(TerminalHolder::Child);
  tty_.SetAttributes(fd_, TCSADRAIN, found_);
  try {
    child();
  } catch (...) {
    TakeTerminalBack();
    throw;
  }
  TakeTerminalBack();
  return AskCursorPosition();
}

void TerminalHost::TakeTerminalBack() {
  // Held before raw mode is set: a stop in between then finds the terminal ours to hand back.
  tty_.SetHolder(TerminalHolder::Program);
  tty_.SetAttributes(fd_, TCSADRAIN, raw_);
  renderer_.Invalidate();
}

std::optional<Position> TerminalHost::AskCursorPosition() {
  decoder_.ExpectCursorReport(true);
  out_ += sequences::kCursorPositionRequest;
  Flush();
  const long long deadline = tty_.Milliseconds() + kReportWaitMs;
  std::optional<Position> report = decoder_.TakeCursorReport();
  for (int left = kReportWaitMs; !report && left > 0; left = Remaining(tty_, deadline)) {
    pollfd ready{fd_, POLLIN, 0};
    // Keys typed meanwhile are decoded with the report and wait in order.
    if (tty_.Poll(&ready, 1, left) > 0) ReadTerminal();
    report = decoder_.TakeCursorReport();
  }
  decoder_.ExpectCursorReport(false);
  return report;
}

void TerminalHost::Restore(const Screen& screen) {
  if (restored_) return;
  AwaitReplies();
  if (queries_ == Queries::NotSent) queries_ = Queries::Answered;  // nothing to ask at the end
  if (flowed_) {
    Render(screen);
  } else {
    renderer_.RenderFinal(screen, out_);
    RingDueBell();
  }
  out_ += ResetSequence(renderer_.traits(), found_terminal_);
  out_ += SizeBack();
  Flush();
  tty_.SetAttributes(fd_, TCSADRAIN, found_);
  tty_.ForgetSignals();
  restored_ = true;
}

[[noreturn]] void TerminalHost::TerminalGone() {
  // The other side has closed: restore what can still be restored, then end as a hang-up.
  tty_.SetAttributes(fd_, TCSANOW, found_);
  restored_ = true;
  tty_.ForgetSignals();
  tty_.EndAsSignal(SIGHUP);
  std::abort();  // EndAsSignal does not return; the compiler can't see that through the seam
}

}  // namespace dornake
