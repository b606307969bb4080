#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_sequences.h"
#include "console/keys/terminal_reply.h"
#include "console/model/console_host.h"
#include "console/model/key.h"

namespace dornake {

// Turns the bytes a terminal sends into the PC's keys. Fed bytes and the passing of
// time, never a file descriptor.
class KeyDecoder {
 public:
  struct Options {
    std::string term;  // $TERM, for the few sequences that mean different keys per family
    // Inside tmux or GNU screen (see InsideMultiplexer): ESC and a key that follows it
    // are two keys, since the multiplexer joins Esc and the next key typed into one write.
    bool multiplexer = false;
  };

  KeyDecoder();
  explicit KeyDecoder(Options options);

  // Decodes `bytes`, appending each complete key to `keys`. The bytes of an unfinished
  // sequence are kept for the next call.
  void Feed(std::string_view bytes, std::vector<Key>& keys);
  // No further byte followed within the short wait: what is pending is resolved (a lone
  // ESC is the Esc key; an unfinished sequence is one key without a character).
  void Timeout(std::vector<Key>& keys);
  // Whether bytes of an unfinished sequence (or reply) are waiting for more.
  bool Pending() const;

  // While set, "CSI row ; column R" is taken as a cursor position report, not a key.
  void ExpectCursorReport(bool expect);
  // The last cursor position report, once.
  std::optional<Position> TakeCursorReport();

  // While set, a DCS string (ESC P ... ESC \, of any length up to a sane bound, its excess
  // dropped), "CSI ? Pd ; Ps $ y" and "CSI ? ... c" are replies, never keys.
  void ExpectReplies(bool expect);
  // The replies decoded since the last call, in order.
  std::vector<TerminalReply> TakeReplies();
  // Whether the pending bytes are the start of such a reply: the host then waits longer
  // than the Esc wait before Timeout().
  bool PendingReply() const;

 private:
  // Takes every key that the pending bytes complete; at the end of the wait (`final`)
  // all of them.
  void Drain(bool final, std::vector<Key>& keys);

  // The longest sequence kept while it is unfinished.
  std::size_t PendingLimit() const;

  Options options_;
  TermFamily family_ = TermFamily::Common;
  std::string pending_;            // at most one unfinished sequence, of a bounded length
  bool discarding_ = false;        // the rest of a sequence too long to keep
  bool discarding_reply_ = false;  // ... which was a reply, and so makes no key
  bool expect_report_ = false;
  std::optional<Position> report_;
  bool expect_replies_ = false;
  std::optional<StatusString> status_;  // a DCS reply under way
  std::vector<TerminalReply> replies_;
};

}  // namespace dornake
