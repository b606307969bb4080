#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_host.h"
#include "console/key.h"
#include "console/key_sequences.h"

namespace dornake {

// An answer of the terminal to a query of the program, never a key.
struct TerminalReply {
  enum class Kind { StatusString, ModeReport, DeviceAttributes };
  Kind kind = Kind::DeviceAttributes;
  std::string text;  // StatusString: the bytes between "ESC P" and "ESC \", e.g. "1$r2 q"
  int mode = 0;      // ModeReport: Pd of "CSI ? Pd ; Ps $ y"
  int value = 0;     // ModeReport: Ps
};

// Turns the bytes a terminal sends into the PC's keys. Fed bytes and the passing of
// time, never a file descriptor.
class KeyDecoder {
 public:
  struct Options {
    bool utf8 = true;  // the locale's character set: UTF-8 text is mapped to code page 437
    std::string term;  // $TERM, for the few sequences that mean different keys per family
  };

  KeyDecoder();
  explicit KeyDecoder(Options options);

  // Decodes `bytes`, appending each complete key to `keys`. The bytes of an unfinished
  // sequence are kept for the next call.
  void Feed(std::string_view bytes, std::vector<Key>& keys);
  // No further byte followed within the short wait: what is pending is resolved (a lone
  // ESC is the Esc key; an unfinished sequence is one key without a character).
  void Timeout(std::vector<Key>& keys);
  // Whether bytes of an unfinished sequence are waiting for more.
  bool Pending() const;

  // While set, "CSI row ; column R" is taken as a cursor position report, not a key.
  void ExpectCursorReport(bool expect);
  // The last cursor position report, once.
  std::optional<Position> TakeCursorReport();

  // While set, DCS strings, "CSI ? Pd ; Ps $ y" and "CSI ? ... c" are replies, never keys.
  void ExpectReplies(bool expect);
  // The replies decoded since the last call, in order.
  std::vector<TerminalReply> TakeReplies();
  // Whether the pending bytes are the start of a reply.
  bool PendingReply() const;

 private:
  // Takes every key that the pending bytes complete; at the end of the wait (`final`)
  // all of them.
  void Drain(bool final, std::vector<Key>& keys);

  Options options_;
  TermFamily family_ = TermFamily::Common;
  std::string pending_;      // at most one unfinished sequence, of a bounded length
  bool discarding_ = false;  // the rest of a sequence too long to keep
  bool expect_report_ = false;
  std::optional<Position> report_;
};

}  // namespace dornake
