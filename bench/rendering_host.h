#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.h"
#include "console/model/console_host.h"
#include "console/model/key.h"
#include "console/render/renderer.h"

namespace dornake::bench {

// The console's host with the terminal taken away: the real Renderer draws into a
// string, which is counted and dropped where the terminal host would write it, and the
// keys are decoded from the bytes a terminal would send, one key per wait, as a person
// types (nothing is ever typed ahead).
class RenderingHost : public ConsoleHost {
 public:
  RenderingHost();

  // The bytes of one key, as a terminal sends them, for a wait to come; decoded only
  // when the program waits for it.
  void Press(std::string_view key);
  // Each character of `text` as a key of its own.
  void Type(std::string_view text);
  std::uint64_t BytesRendered() const { return rendered_; }

  bool SetWidth(const Screen& screen, int columns) override;
  void Present(const Screen& screen) override;
  void Bell(const Screen& screen) override;
  std::optional<Key> WaitKey(const Screen& screen) override;
  bool InputFailed() const override { return false; }
  bool KeyWaiting() override { return false; }
  void DiscardKeys() override { keys_.clear(); }
  void Pause() override {}
  bool InputIsConsole() const override { return true; }
  bool OutputIsConsole() const override { return true; }
  void WriteStandardOutput(std::string_view) override {}
  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override;
  void Restore(const Screen& screen) override { Present(screen); }

 private:
  Renderer renderer_;
  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  std::vector<Key> decoded_;
  std::string out_;
  std::uint64_t rendered_ = 0;
};

}  // namespace dornake::bench
