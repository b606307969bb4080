/*
 * Tells the terminal's answers apart from keys. ReplyOf reads a control sequence that has already
 * been split up, while the body of a DCS answer gathers in a StatusString, whose text is the only
 * state kept between calls. MayBeginReply rules on unfinished bytes and leaves the DCS case to
 * BeginsStatusString.
 */
#include "console/keys/terminal_reply.h"

#include "console/model/terminal_sequences.h"

namespace dornake {
namespace {

constexpr std::size_t kMaxStatusString = 256;
constexpr char kEsc = sequences::kEscape;
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';
constexpr char kBreak = '\x03';  // Ctrl-C: typed, never part of an answer

// "Pd;Ps" of exactly two numbers, each saturated.
std::optional<std::pair<int, int>> TwoNumbers(std::string_view text) {
  int values[2] = {0, 0};
  std::size_t index = 0;
  bool digit_seen = false;
  for (char c : text) {
    if (c == ';') {
      if (index == 1 || !digit_seen) return std::nullopt;
      index = 1;
      digit_seen = false;
    } else if (c >= '0' && c <= '9') {
      int& value = values[index];
      // The bound is tested before the digit is added, so a value stays below 1000000 and cannot
      // overflow: "1234567" gives 123456.
      if (value < 100000) value = value * 10 + (c - '0');
      digit_seen = true;
    } else {
      return std::nullopt;
    }
  }
  // Refuses "5" and "5;" alike: the separator and a digit after it must both have been seen.
  if (index != 1 || !digit_seen) return std::nullopt;
  return std::pair{values[0], values[1]};
}

}  // namespace

std::optional<TerminalReply> ReplyOf(const ControlSequence& sequence) {
  if (sequence.ss3 || sequence.linux_function) return std::nullopt;
  std::string_view parameters = sequence.parameters;
  if (sequence.final == 'y' && sequence.intermediates == "$" && parameters.starts_with('?')) {
    std::optional<std::pair<int, int>> numbers = TwoNumbers(parameters.substr(1));
    if (!numbers) return std::nullopt;
    TerminalReply reply;
    reply.kind = TerminalReply::Kind::ModeReport;
    reply.mode = numbers->first;
    reply.value = numbers->second;
    return reply;
  }
  if (sequence.final == 'c' && sequence.intermediates.empty() &&
      (parameters.starts_with('?') || parameters.starts_with('>'))) {
    TerminalReply reply;
    reply.kind = TerminalReply::Kind::DeviceAttributes;
    // Copied, because the sequence holds only a view of bytes it does not own.
    reply.text = std::string(parameters);
    return reply;
  }
  return std::nullopt;
}

StatusStart BeginsStatusString(std::string_view after_introducer) {
  constexpr std::string_view kReport = "$r";  // after the validity digit
  if (after_introducer.empty()) return StatusStart::Maybe;
  if (after_introducer[0] < '0' || after_introducer[0] > '9') return StatusStart::No;
  // Two bytes at most are compared, and an empty rest is a prefix too: "1" and "1$" give Maybe,
  // "1$r2 q" gives Yes, "1x" gives No.
  const std::string_view rest = after_introducer.substr(1, kReport.size());
  if (!kReport.starts_with(rest)) return StatusStart::No;
  return rest.size() == kReport.size() ? StatusStart::Yes : StatusStart::Maybe;
}

bool MayBeginReply(std::string_view pending) {
  if (pending == std::string_view(&kEsc, 1) || pending == sequences::kCsi) return true;
  if (pending.starts_with(sequences::kDcs))
    return BeginsStatusString(pending.substr(2)) != StatusStart::No;
  return pending.size() > 2 && pending.starts_with(sequences::kCsi) &&
         (pending[2] == '?' || pending[2] == '>');
}

StatusString::Step StatusString::Take(std::string_view bytes, bool final, std::size_t& used) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kEsc) {
      if (i + 1 == bytes.size()) {
        // Left unread unless final, so that a terminator split between two calls is still seen
        // whole when the ESC is given again with the byte after it.
        used = final ? i + 1 : i;
        return final ? Step::Broken : Step::More;
      }
      if (bytes[i + 1] == '\\') {
        used = i + 2;
        return Step::Ended;
      }
      used = i;
      return Step::Broken;
    }
    if (c == kCancel || c == kSubstitute) {
      used = i + 1;
      return Step::Broken;
    }
    if (c == kBreak) {  // read again, as the key it is
      used = i;
      return Step::Broken;
    }
    // A byte beyond the bound is not stored but still counts as used, so the search for the
    // terminator goes on.
    if (text_.size() < kMaxStatusString) text_.push_back(c);
  }
  used = bytes.size();
  return final ? Step::Broken : Step::More;
}

}  // namespace dornake
