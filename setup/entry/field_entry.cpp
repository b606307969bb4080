#include "setup/entry/field_entry.h"

#include <array>
#include <new>
#include <optional>
#include <utility>

#include "console/model/failure_sites.h"
#include "setup/entry/entry_keys.h"
#include "setup/entry/entry_line.h"
#include "setup/file/settings_file.h"

namespace dornake {

namespace {

using namespace failure_site;
constexpr std::string_view kRedoFromStart = "Redo from start";
// Text characters typed ahead are placed together, this many at the most.
constexpr std::size_t kBatchSize = 16;
// Tab types spaces up to the next multiple of 8 of the cursor's index.
constexpr std::string_view kTabSpaces = "        ";

// Reads the keys of one entry line and acts on them, until Enter.
class LineTyping {
 public:
  LineTyping(Console& console, EntryLine& line) : console_(console), line_(line) {}

  void Run() {
    for (;;) {
      std::optional<Key> key = held_ ? *std::exchange(held_, std::nullopt) : WaitForKey();
      if (!key) {
        console_.ShowCursor(CursorShape::Hidden);
        line_.MoveToEnd();
        // A read error is no end of the input: only a real end is "Input past end of file".
        if (console_.InputFailed()) ReportFailure(Failure::DeviceIoError, kEntryInputFailed);
        ReportFailure(Failure::InputPastEndOfFile, kEntryInputEnded);
      }
      const EntryKey entry = ClassifyEntryKey(*key);
      if (entry.insert == InsertEffect::Off) line_.SetInsert(false);
      if (const std::optional<std::uint8_t> typed = TypedCharacter(entry, "")) {
        TypeBatch(*typed);
        continue;
      }
      console_.ShowCursor(CursorShape::Hidden);
      if (entry.action == EntryAction::Enter) return;
      Act(entry);
    }
  }

 private:
  std::optional<Key> WaitForKey() {
    console_.ShowCursor(line_.insert() ? CursorShape::Block : CursorShape::Underline);
    return console_.ReadKey();
  }

  // The character a key types once `pending` has been placed: its own, or the space
  // of Right at the end of the text.
  std::optional<std::uint8_t> TypedCharacter(const EntryKey& entry, std::string_view pending) {
    if (entry.action == EntryAction::Type) return entry.character;
    const int count = static_cast<int>(pending.size());
    if (entry.action == EntryAction::Right && line_.AtEndAfter(count)) return std::uint8_t{' '};
    return std::nullopt;
  }

  // Collects the text characters that are already waiting behind `first` and places
  // them with one update of the screen; the first other key is kept for the loop.
  void TypeBatch(std::uint8_t first) {
    std::array<char, kBatchSize> batch{static_cast<char>(first)};
    std::size_t count = 1;
    bool insert_off = false;
    while (count < kBatchSize && console_.KeyWaiting()) {
      std::optional<Key> key = console_.ReadKey();
      if (!key) {
        held_ = std::optional<Key>{};
        break;
      }
      const EntryKey entry = ClassifyEntryKey(*key);
      const std::optional<std::uint8_t> typed =
          TypedCharacter(entry, std::string_view(batch.data(), count));
      if (!typed) {
        held_ = key;
        break;
      }
      insert_off = insert_off || entry.insert == InsertEffect::Off;
      batch[count++] = static_cast<char>(*typed);
    }
    console_.ShowCursor(CursorShape::Hidden);
    // Right switches insert mode off; placed after it, the rest are appended either way.
    if (!line_.Type(std::string_view(batch.data(), count))) console_.Beep();
    if (insert_off) line_.SetInsert(false);
  }

  void Act(const EntryKey& entry) {
    switch (entry.action) {
      case EntryAction::EraseAll:
        line_.EraseAll();
        break;
      case EntryAction::Backspace:
        line_.Backspace();
        break;
      case EntryAction::Delete:
        line_.Delete();
        break;
      case EntryAction::Left:
        line_.MoveTo(line_.cursor() - 1);
        break;
      case EntryAction::Right:
        line_.MoveTo(line_.cursor() + 1);
        break;
      case EntryAction::Home:
        line_.MoveTo(0);
        break;
      case EntryAction::End:
        line_.MoveTo(line_.length());
        break;
      case EntryAction::WordLeft:
        line_.MoveTo(line_.WordLeft());
        break;
      case EntryAction::WordRight:
        line_.MoveTo(line_.WordRight());
        break;
      case EntryAction::EraseToEnd:
        line_.EraseToEnd();
        break;
      case EntryAction::Tab:
        if (!line_.Type(kTabSpaces.substr(static_cast<std::size_t>(line_.cursor() % 8)))) {
          console_.Beep();
        }
        break;
      case EntryAction::ToggleInsert:
        line_.SetInsert(!line_.insert());
        break;
      case EntryAction::ToggleFunctionKeyLine:
        console_.SetFunctionKeyLine(!console_.FunctionKeyLine());
        break;
      case EntryAction::Break:
        line_.MoveToEnd();
        BreakRun();
      case EntryAction::Bell:
        console_.Beep();
        break;
      case EntryAction::Type:
      case EntryAction::Enter:
      case EntryAction::Nothing:
        break;
    }
  }

  Console& console_;
  EntryLine& line_;
  // A key read while a batch was collected; an empty one when the input ended there.
  std::optional<std::optional<Key>> held_;
};

// After the value (its closing quote, or the comma or end of an unquoted line) nothing
// but spaces may follow.
bool LineAccepted(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return true;
  if (text[i] != '"') return text.find(',', i) == std::string_view::npos;
  const std::size_t close = text.find('"', i + 1);
  if (close == std::string_view::npos) return true;
  return text.find_first_not_of(' ', close + 1) == std::string_view::npos;
}

void Refuse(Console& console) {
  console.LineEnd();
  console.WriteLine(kRedoFromStart);
}

}  // namespace

std::string ReadEntry(Console& console) {
  return ReadEntry(console, ExtractValue);
}

std::string ReadEntry(Console& console, const ValueTaker& take_value) {
  for (;;) {
    EntryLine line(console);
    LineTyping(console, line).Run();
    console.LineEnd();
    std::string value;
    try {
      value = take_value(line.text());
    } catch (const std::bad_alloc&) {
      console.LineEnd();
      console.Write(FailureWords(static_cast<int>(Failure::OutOfStringSpace)));
      Refuse(console);
      continue;
    }
    if (LineAccepted(line.text())) return value;
    Refuse(console);
  }
}

std::string ReadKey(Console& console) {
  for (;;) {
    const std::optional<Key> key = console.ReadKey();
    if (!key) {
      if (console.InputFailed()) ReportFailure(Failure::DeviceIoError, kKeyInputFailed);
      EndRun();
    }
    if (const std::optional<std::uint8_t> code = AnswerCode(*key)) {
      return std::string(1, static_cast<char>(*code));
    }
  }
}

int NumericValue(std::string_view answer) {
  if (answer.size() == 1 && answer[0] >= '0' && answer[0] <= '9') return answer[0] - '0';
  return 0;
}

bool SameText(std::string_view a, std::string_view b) {
  return a == b;
}

}  // namespace dornake
