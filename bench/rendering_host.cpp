/*
 * Plays scripted keys to the console code and counts the bytes its screens render to. Each wait
 * first draws the screen, then decodes one queued key, so drawing is counted before the key that
 * follows it.
 */
#include "bench/rendering_host.h"

#include <stdexcept>

namespace dornake::bench {

RenderingHost::RenderingHost()
    : renderer_(TerminalTraits{}), decoder_(KeyDecoder::Options{"xterm-256color"}) {}

void RenderingHost::Press(std::string_view key) {
  keys_.emplace_back(key);
}

void RenderingHost::Type(std::string_view text) {
  for (const char c : text) keys_.emplace_back(1, c);
}

bool RenderingHost::SetWidth(const Screen&, int columns) {
  return columns == kScreenColumns;
}

void RenderingHost::Bell(const Screen& screen) {
  renderer_.Render(screen, out_);
  out_ += '\a';
  rendered_ += out_.size();
  out_.clear();
}

void RenderingHost::Present(const Screen& screen) {
  renderer_.Render(screen, out_);
  rendered_ += out_.size();
  out_.clear();
}

std::optional<Key> RenderingHost::WaitKey(const Screen& screen) {
  Present(screen);
  if (keys_.empty()) throw std::logic_error("the bench ran out of keys");
  decoded_.clear();
  decoder_.Feed(keys_.front(), decoded_);
  // A lone Esc could begin a longer sequence; the timeout settles it at once, without real
  // waiting.
  if (decoder_.Pending()) decoder_.Timeout(decoded_);
  keys_.pop_front();
  if (decoded_.size() != 1) throw std::logic_error("a key of the bench is not one key");
  return decoded_.front();
}

std::optional<Position> RenderingHost::RunWithTerminalRestored(const Screen& screen,
                                                               const std::function<void()>& child) {
  // The child may have changed the terminal, so the renderer must forget what it last drew before
  // presenting again.
  renderer_.Invalidate();
  child();
  Present(screen);
  return std::nullopt;
}

}  // namespace dornake::bench
