#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/screen_snapshot.h"

struct VTerm;
struct VTermScreen;

namespace dornake::e2e {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
  bool operator==(const TerminalSize&) const = default;
};

// An xterm-like terminal emulator in memory (libvterm in UTF-8 mode, with the
// alternate screen), fed the program's bytes. It does no I/O: the answers to the
// program's queries (cursor position report, device attributes) come back from Feed
// for the caller to send.
class VirtualTerminal {
 public:
  explicit VirtualTerminal(TerminalSize size);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  // Takes bytes the program wrote; appends the terminal's answers to `replies`.
  void Feed(std::string_view bytes, std::string& replies);
  void Resize(TerminalSize size);
  TerminalSize size() const { return size_; }

  ScreenSnapshot Snapshot() const;
  std::uint64_t BytesReceived() const { return bytes_received_; }
  int Bells() const { return bells_; }
  // The window size requests ("CSI 8 ; rows ; columns t") received since the last call.
  std::vector<TerminalSize> TakeResizeRequests();

 private:
  friend struct VirtualTerminalCallbacks;

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  TerminalSize size_;
  std::string replies_;
  std::uint64_t bytes_received_ = 0;
  int bells_ = 0;
  bool cursor_visible_ = true;
  bool cursor_blink_ = true;
  TerminalCursorShape cursor_shape_ = TerminalCursorShape::Block;
  bool alternate_screen_ = false;
  std::string title_;
  std::vector<TerminalSize> resize_requests_;
};

}  // namespace dornake::e2e
