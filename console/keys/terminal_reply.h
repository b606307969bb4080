#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys/key_sequences.h"

namespace dornake {

// An answer of the terminal to a question the program sent it.
struct TerminalReply {
  enum class Kind { StatusString, ModeReport, DeviceAttributes };
  Kind kind = Kind::DeviceAttributes;
  std::string text;  // StatusString: the bytes between "ESC P" and "ESC \", e.g. "1$r2 q";
                     // DeviceAttributes: the parameters, e.g. "?64;1;22"
  int mode = 0;      // ModeReport: Pd of "CSI ? Pd ; Ps $ y"
  int value = 0;     // ModeReport: Ps
};

// "CSI ? Pd ; Ps $ y" (DECRPM) and "CSI ? ... c" or "CSI > ... c" (primary and secondary
// device attributes) as replies; none of them is a key of any terminal.
std::optional<TerminalReply> ReplyOf(const ControlSequence& sequence);

// Whether `pending`, the bytes of an unfinished sequence, may still become such a reply.
bool MayBeginReply(std::string_view pending);

// Whether the bytes after "ESC P" begin DECRQSS's answer, "Ps $ r" with Ps a digit: Alt-P
// typed before other keys doesn't, and loses none of them to an answer that never ends.
enum class StatusStart { No, Maybe, Yes };
StatusStart BeginsStatusString(std::string_view after_introducer);

// The string of a DCS reply ("ESC P" ... "ESC \"), taken as its bytes arrive after the
// "ESC P". Its text is kept up to a bound; the rest of a longer one is dropped.
class StatusString {
 public:
  enum class Step {
    More,    // every byte given was taken (an ESC at the end is left to see what follows)
    Ended,   // the string terminator was taken: Text() is the reply
    Broken,  // cut off by CAN, SUB, or an ESC that begins something else (left unread)
  };

  // Takes bytes from the front of `bytes` and says in `used` how many. At the end of the
  // wait (`final`) an ESC left at the end breaks the string and goes with it.
  Step Take(std::string_view bytes, bool final, std::size_t& used);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace dornake
