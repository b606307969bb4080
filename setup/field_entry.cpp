/*
 * Turns console keys into answers: one loop gathers and echoes a line until Enter, the other waits
 * for a single key. Both block until they have an answer. End of input stops the run rather than
 * passing for an empty answer.
 */
#include "setup/field_entry.h"

#include "console/failure.h"

// A plain line reader (printable characters, Backspace, Enter) that stands in until the
// full entry line is built.
namespace dornake {

namespace {

constexpr FailureSite kEntryInputEnded{0x1107, 0x0214};

bool GivesCodeZero(KeyName name) {
  return name != KeyName::Character && name != KeyName::Other;
}

}  // namespace

std::string ReadEntry(Console& console) {
  std::string text;
  for (;;) {
    console.ShowCursor(CursorShape::Underline);
    std::optional<Key> key = console.ReadKey();
    console.ShowCursor(CursorShape::Hidden);
    if (!key) ReportFailure(Failure::InputPastEndOfFile, kEntryInputEnded);
    if (!key->IsCharacter()) continue;
    const std::uint8_t code = key->code;
    if (code == 13) break;
    if (code == 3) BreakRun();
    // With no text left, Backspace falls to the range test, where 8 is below 32, so the cursor
    // can't move left of the entry's start.
    if (code == 8 && !text.empty()) {
      text.pop_back();
      console.Locate(console.Row(), console.Column() - 1);
      console.PutCharacter(' ');
      console.Locate(console.Row(), console.Column() - 1);
    } else if (code >= 32) {
      text.push_back(static_cast<char>(code));
      console.PutCharacter(code);
    }
  }
  console.LineEnd();
  return text;
}

std::string ReadKey(Console& console) {
  for (;;) {
    std::optional<Key> key = console.ReadKey();
    if (!key) EndRun();
    if (key->IsCharacter()) return std::string(1, static_cast<char>(key->code));
    if (GivesCodeZero(key->name)) return std::string(1, '\0');
  }
}

int NumericValue(std::string_view answer) {
  // Just a lone digit counts: "7" gives 7, while "12", "x" and empty text give 0, the same as "0".
  if (answer.size() == 1 && answer[0] >= '0' && answer[0] <= '9') return answer[0] - '0';
  return 0;
}

bool SameText(std::string_view a, std::string_view b) { return a == b; }

}  // namespace dornake
