#include "console/terminal/terminal_frames.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "console/model/terminal_sequences.h"
#include "console/render/flowed_screen.h"

namespace dornake {

namespace {

constexpr int kResizeWaitMs = 200;  // for the terminal to obey a resize request
constexpr int kResizeSliceMs = 20;  // the size is read again at least this often meanwhile

}  // namespace

TerminalFrames::TerminalFrames(Tty& tty, int fd, const TerminalTraits& traits,
                               std::function<void()> gone)
    : tty_(tty), fd_(fd), gone_(std::move(gone)), size_(tty, fd), renderer_(traits) {}

void TerminalFrames::ReadSize(bool at_start) {
  const Window window = size_.Read();
  if (at_start) size_just_read_ = true;
  TerminalTraits traits = renderer_.traits();
  traits.rows = std::min(window.rows, kScreenRows);
  traits.columns = std::min(window.columns, kScreenColumns);
  traits.width = window.columns;
  traits.height = window.rows;
  if (traits.rows != renderer_.traits().rows || traits.columns != renderer_.traits().columns ||
      traits.width != renderer_.traits().width || traits.height != renderer_.traits().height) {
    renderer_.SetTraits(traits);
  }
}

bool TerminalFrames::FitScreen(const std::function<void(int)>& wait) {
  // The size read at the start is still the size: a resize since has left a notice.
  if (!size_just_read_) ReadSize();
  size_just_read_ = false;
  if (size_.Fits()) return true;
  out_ += size_.Request();
  Flush();
  const long long deadline = tty_.Milliseconds() + kResizeWaitMs;
  for (int left = kResizeWaitMs; left > 0; left = MillisecondsLeft(tty_, deadline)) {
    wait(std::min(left, kResizeSliceMs));
    ReadSize();
    if (size_.Fits()) return true;
  }
  flowed_ = true;
  refusal_ = size_.Refusal();
  return false;
}

void TerminalFrames::Present(const Screen& screen, TerminalKeys& keys) {
  Render(screen, keys);
  Flush();
}

void TerminalFrames::Bell(const Screen& screen, TerminalKeys& keys) {
  // The text before the bell shows before it; the cursor is not hidden and shown again
  // around it. A bell before the first frame has gone out waits in its write, so that the
  // frame goes out whole in one write with the bell in its place (the form beeps after its
  // banner, before its labels).
  Render(screen, keys, true);
  out_ += sequences::kBell;
  if (frame_sent_ || bell_held_) {
    Flush();
  } else {
    bell_held_ = true;
  }
}

void TerminalFrames::SendPending() {
  if (!out_.empty()) Flush();
}

void TerminalFrames::Render(const Screen& screen, TerminalKeys& keys, bool before_bell) {
  if (flowed_) {
    // A terminal that wraps as soon as its last column is written would break a full line
    // twice, so the lines stop one column short there.
    const TerminalTraits& traits = renderer_.traits();
    const int width = size_.window().columns - (traits.WrapsAtOnce() ? 1 : 0);
    std::string flowed = FlowedScreen(screen, width, traits.utf8);
    if (flowed != flowed_shown_) out_ += flowed;
    flowed_shown_ = std::move(flowed);
    frame_drawn_ = true;
    return;
  }
  // In the first frame's write, before it: the terminal answers in order, so what it
  // reports is what it had before the frame changed anything.
  out_ += keys.Ask(renderer_.traits(), tty_.Milliseconds());
  if (before_bell) {
    renderer_.RenderBeforeBell(screen, out_);
  } else {
    renderer_.Render(screen, out_);
  }
  frame_drawn_ = true;
}

void TerminalFrames::ShowForChild(const Screen& screen) {
  renderer_.Render(screen, out_);
  renderer_.ShowCursorForChild(screen, out_);
  Flush();
}

void TerminalFrames::Send(std::string_view bytes) {
  out_ += bytes;
  Flush();
}

void TerminalFrames::Final(const Screen& screen, TerminalKeys& keys) {
  if (flowed_) {
    Render(screen, keys);
  } else {
    renderer_.RenderFinal(screen, out_);
  }
  out_ += HandBack(keys.found());
  Flush();
}

std::string TerminalFrames::HandBack(const FoundTerminal& found) {
  std::string bytes = ResetSequence(renderer_.traits(), found);
  bytes += size_.SizeBack();
  return bytes;
}

void TerminalFrames::Flush() {
  if (!WriteAll(tty_, fd_, out_)) {
    gone_();
    std::abort();  // `gone` does not return
  }
  out_.clear();
  frame_sent_ = frame_sent_ || frame_drawn_;
}

}  // namespace dornake
