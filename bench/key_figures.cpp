/*
 * Plays a fixed script of keys to the setup program in one session and reports, for each kind of
 * key, the average bytes sent back beside the average lower bound. Every step states the text,
 * cursor and mode that must show once the key is handled, and the next step starts from there. The
 * three Edit functions therefore run in order, each taking up the line where the one before left
 * it.
 */
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/stepped_run.h"
#include "bench/update_bound.h"
#include "bench/wire_figures.h"
#include "setup/flow/setup_form.h"

namespace dornake::bench {

namespace {

constexpr int kRow = 9;  // setting 1's entry line
// Neighbouring letters differ, so shifting the text by one changes every cell it moves over. Index
// 20, behind the last letter, is column 63, still on the first row.
const std::string kTwenty = "abcdefghijklmnopqrst";

// The steps of each kind of key.
class Samples {
 public:
  explicit Samples(SteppedRun& run) : run_(run) {}

  // A step that counts for `kind`; an empty kind only brings the line where it should be.
  void Key(const std::string& kind, std::string_view keys, const std::string& text, int cursor,
           bool insert, int row = kRow) {
    Key(kind, keys, EntryShows(row, text, cursor, insert));
  }
  void Key(const std::string& kind, std::string_view keys, const e2e::Condition& settled) {
    // Results of an empty kind are dropped, so preparing keys do not enter the averages, though
    // they do change the screen that the next step starts from.
    const StepResult step = run_.Step(kind.empty() ? "setup" : kind, keys, settled);
    if (!kind.empty()) by_kind_[kind].push_back(step);
  }

  // `target`: at most that many times the lower bound, or with `in_bytes` that many bytes.
  const e2e::ScreenSnapshot& screen() const { return run_.screen(); }

  void Add(Report& report, const std::string& kind, const std::string& label, double target,
           bool in_bytes = false) {
    // A kind without steps makes at() throw, so the count divided by below is at least 1.
    const std::vector<StepResult>& steps = by_kind_.at(kind);
    double bytes = 0;
    double bound = 0;
    for (const StepResult& step : steps) {
      bytes += static_cast<double>(step.bytes);
      bound += static_cast<double>(step.lower_bound);
    }
    const double count = static_cast<double>(steps.size());
    Figure figure;
    figure.section = "keys";
    figure.key = kind;
    figure.label = label;
    figure.value = bytes / count;
    figure.unit = "bytes/key";
    figure.beside =
        "lower bound " + Number(bound / count) + " (" + std::to_string(steps.size()) + " keys)";
    figure.data = {{"lower_bound", bound / count}, {"keys", count}};
    if (in_bytes) {
      figure.target = "<= " + Number(target) + " bytes";
      figure.met = figure.value <= target;
    } else if (target > 0) {
      figure.target = "<= " + Number(target) + " x lower bound";
      // The averages are compared, not the single steps: with 5, 6 and 7 bytes against bounds of
      // 5, the value 6 exceeds 1.1 x 5 = 5.5 and misses. A target of 0 leaves the figure without
      // one.
      figure.met = figure.value <= target * bound / count;
    }
    report.Add(std::move(figure));
  }

 private:
  SteppedRun& run_;
  std::map<std::string, std::vector<StepResult>> by_kind_;
};

// Overwrites in place, so the length stays the same as long as `with` ends within the text; `at`
// beyond the end throws.
std::string Replaced(std::string text, std::size_t at, std::string_view with) {
  return text.replace(at, with.size(), with);
}

// Expects the cursor at index 0 of the first entry in overwrite mode, and leaves kTwenty there
// with the cursor at 20.
void EditFirstEntry(Samples& keys) {
  std::string text;
  for (const char c : kTwenty) {
    text += c;
    keys.Key("append", std::string(1, c), text, static_cast<int>(text.size()), false);
  }
  keys.Key("home", kHome, text, 0, false);
  for (int i = 1; i <= 5; ++i) keys.Key("right", kRight, text, i, false);
  const std::string over = "ABCDEFGHIJ";
  // Starts at index 5, where the five Rights ended: the first letter replaces index 5 and leaves
  // the cursor on 6, the tenth replaces 14 and leaves it on 15.
  for (std::size_t i = 0; i < over.size(); ++i) {
    text = Replaced(text, 5 + i, over.substr(i, 1));
    keys.Key("type_over", over.substr(i, 1), text, static_cast<int>(6 + i), false);
  }
  for (int i = 0; i < 10; ++i) {
    keys.Key("left", kLeft, text, 14, false);
    keys.Key("right", kRight, text, 15, false);
  }
  // The first End comes from index 15, the later ones from 0, and each Home from 20.
  for (int i = 0; i < 6; ++i) {
    keys.Key("end", kEnd, text, 20, false);
    keys.Key("home", kHome, text, 0, false);
  }
  for (int i = 1; i <= 10; ++i) keys.Key("right", kRight, text, i, false);
  keys.Key("", kIns, text, 10, true);
  // Backspace undoes the insertion, so each turn starts from the same text with the cursor at 10.
  for (int i = 0; i < 8; ++i) {
    const std::string inserted = text.substr(0, 10) + "X" + text.substr(10);
    keys.Key("insert", "X", inserted, 11, true);
    keys.Key("backspace", kBackspace, text, 10, true);
  }
  keys.Key("", kEnd, text, 20, false);
  for (int i = 0; i < 4; ++i) {
    // 18 letters bring the text from 20 to 38 characters, which fills columns 43 to 80 and puts
    // the cursor on the next row. The size must not exceed 38, or the unsigned subtraction wraps.
    const std::string filler = std::string(38 - text.size(), static_cast<char>('K' + i));
    text += filler;
    keys.Key("", filler, text, 38, false);
    keys.Key("esc", kEsc, std::string(38, ' '), 0, false);
    text = kTwenty;
    keys.Key("", kTwenty, text, 20, false);
  }
}

// Keys that ring the bell, the function-key line, and Del in the middle; then Enter to
// the last setting, whose rows below are blank, for the long text.
void EditFirstEntryMore(Samples& keys) {
  const std::string text = kTwenty;
  const e2e::Condition waiting = EntryShows(kRow, text, 20, false);
  for (int i = 0; i < 6; ++i) {
    // The key leaves text and cursor alone, so `waiting` holds before it is handled too; only one
    // bell more than now shows that it was.
    keys.Key("bell", kUp, waiting && e2e::BellsAtLeast(keys.screen().bells + 1));
  }
  const std::string key_numbers = "1       2       3";
  for (int i = 0; i < 4; ++i) {
    keys.Key("ctrl_t", kCtrlT, waiting && e2e::TextAt(25, 1, key_numbers));
    // Switching the line off again is not counted, but its blanks are awaited so that the next
    // Ctrl-T starts from an empty row.
    keys.Key("", kCtrlT, waiting && e2e::TextAt(25, 1, std::string(key_numbers.size(), ' ')));
  }
  keys.Key("", kHome, text, 0, false);
  for (int i = 1; i <= 10; ++i) keys.Key("", kRight, text, i, false);
  // Each turn deletes the k at index 10 and puts it back in insert mode, so every Del meets the
  // same text. The blank appended to the expected text checks that the last letter's old cell was
  // cleared.
  for (int i = 0; i < 8; ++i) {
    keys.Key("delete", kDel, text.substr(0, 10) + text.substr(11) + " ", 10, false);
    keys.Key("", kIns, text.substr(0, 10) + text.substr(11) + " ", 10, true);
    keys.Key("", text.substr(10, 1), text, 11, true);
    keys.Key("", kLeft, text, 10, false);  // a move ends insert mode
  }
  // Insert and Backspace with blanks after the text, where the cells shift as they are.
  keys.Key("", kIns, text, 10, true);
  for (int i = 0; i < 8; ++i) {
    keys.Key("insert_blank", "X", text.substr(0, 10) + "X" + text.substr(10), 11, true);
    keys.Key("backspace_blank", kBackspace, text + " ", 10, true);
  }
  keys.Key("", kIns, text, 10, false);
  keys.Key("", kEnter, e2e::kFixtureSettings[1], 0, false, SettingRow(2));
  // Each Enter must bring up the next setting with its fixture value and the cursor at 0; the last
  // one leaves the session where EditLongEntry begins.
  for (int n = 3; n <= kSettingCount; ++n) {
    keys.Key("", kEnter, e2e::kFixtureSettings[static_cast<std::size_t>(n - 1)], 0, false,
             SettingRow(n));
  }
}

// The last setting: a text of 200 characters over four rows, a character inserted and
// deleted at its start, and Esc on it with the rows below blank.
void EditLongEntry(Samples& keys) {
  const int row = SettingRow(kSettingCount);
  std::string text;
  // The alphabet repeats, so neighbours always differ and one character inserted at the start
  // changes all 200 cells, on rows of 38, 80, 80 and 2.
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  keys.Key("", text, text, 200, false, row);
  keys.Key("", kHome, text, 0, false, row);
  for (int i = 0; i < 4; ++i) {
    // From the second turn on, the Del before has left a blank at index 200, where the text had
    // reached with the X in front.
    keys.Key("", kIns, i == 0 ? text : text + " ", 0, true, row);
    keys.Key("insert_long", "X", "X" + text, 1, true, row);
    keys.Key("", kLeft, "X" + text, 0, false, row);
    keys.Key("delete_long", kDel, text + " ", 0, false, row);
  }
  keys.Key("", kEnd, text, 200, false, row);
  // The whole text is typed again in one uncounted step, so each Esc has all four rows to clear.
  for (int i = 0; i < 4; ++i) {
    keys.Key("esc_rows", kEsc, std::string(200, ' '), 0, false, row);
    keys.Key("", text, text, 200, false, row);
  }
}

}  // namespace

// Throws when a step fails. The caller then gets no byte count and leaves out the comparison with
// dialog, even if the form's own figure is already in the report.
std::uint64_t MeasureFormAndKeys(const Programs& programs, Report& report) {
  const testing::TempDirectory folder;
  SteppedRun run(SetupOptions(programs, folder));
  const StepResult form = run.Start("form", FormDrawn());
  report.Add(BytesAgainstBound("form", "bytes", "Form: bytes from start to the first key wait",
                               form.bytes, FullDrawLowerBound(form.screen), 1.1));

  Samples keys(run);
  EditFirstEntry(keys);
  EditFirstEntryMore(keys);
  EditLongEntry(keys);
  // Reported once the whole script has run, because a kind gathers steps from several places:
  // "right" has 5 + 10 + 10 = 25 keys.
  keys.Add(report, "append", "Key: ASCII character appended at the end", 1.1);
  keys.Add(report, "type_over", "Key: character typed over one in the middle", 1.1);
  keys.Add(report, "insert", "Key: character inserted in a 20-character text", 1.25);
  keys.Add(report, "insert_blank", "Key: the same, blanks after the text", 1.25);
  keys.Add(report, "left", "Key: Left", 3);
  keys.Add(report, "right", "Key: Right", 3);
  keys.Add(report, "home", "Key: Home (index 20 to 0)", 1.25);
  keys.Add(report, "end", "Key: End (index 0 or 15 to 20)", 1.25);
  keys.Add(report, "esc", "Key: Esc on a 38-character text", 1.25);
  keys.Add(report, "backspace", "Key: Backspace in the middle", 1.25);
  keys.Add(report, "backspace_blank", "Key: the same, blanks after the text", 1.25);
  keys.Add(report, "delete", "Key: Del in the middle", 1.25);
  // The limit here is 1 byte in all, the bell itself, rather than a multiple of the bound.
  keys.Add(report, "bell", "Key: one that only rings the bell (Up)", 1, true);
  keys.Add(report, "ctrl_t", "Key: Ctrl-T, the function-key line on", 1.25);
  keys.Add(report, "insert_long", "Key: Insert at the start of 200 characters on 4 rows", 1.25);
  keys.Add(report, "delete_long", "Key: Del at the start of 200 characters on 4 rows", 1.25);
  keys.Add(report, "esc_rows", "Key: Esc on 200 characters, the rows below blank", 1.25);
  return form.bytes;
}

}  // namespace dornake::bench
