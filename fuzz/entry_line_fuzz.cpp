// The entry line on any sequence of keys, over the console model. The first three bytes
// set the scene, the rest are keys:
//
//   byte 0     bit 0: the keys are typed ahead (all waiting), else one at a time
//              bit 1: End is pressed before each Enter, so that the text can be found
//                     on the screen ending at the cursor
//              bit 2: the function-key line is on from the start
//              bit 3: an old value is shown where the line begins
//   byte 1, 2  the row (1 to 25) and column (1 to 80) where the first line begins
//   then       a byte is the key of that character code, except 0xFF: the next byte
//              names a key that gives no character (0xFF 0xFF is the character 0xFF)
//
// Entries are read one after another until the keys run out; a break starts the next
// entry. At every key the cursor is shown inside the screen and not left waiting beyond
// column 80, and no cell before the line's origin has changed; every text is at most 255
// characters without a byte 0, and is on the screen where the line shows it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/model/console.h"
#include "console/model/failure.h"
#include "console/model/key.h"
#include "setup/entry/field_entry.h"
#include "setup/file/extract_value.h"

namespace {

using dornake::Console;
using dornake::Key;
using dornake::KeyName;
using dornake::Screen;

constexpr int kRegionCells = dornake::kScrollRegionBottom * dornake::kScreenColumns;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "entry line: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

constexpr std::array kNamedKeys = {
    Key::Named(KeyName::Up),
    Key::Named(KeyName::Down),
    Key::Named(KeyName::Left),
    Key::Named(KeyName::Right),
    Key::Named(KeyName::Home),
    Key::Named(KeyName::End),
    Key::Named(KeyName::PgUp),
    Key::Named(KeyName::PgDn),
    Key::Named(KeyName::Ins),
    Key::Named(KeyName::Del),
    Key::Named(KeyName::CtrlLeft),
    Key::Named(KeyName::CtrlRight),
    Key::Named(KeyName::CtrlHome),
    Key::Named(KeyName::CtrlEnd),
    Key::Named(KeyName::CtrlPgUp),
    Key::Named(KeyName::CtrlPgDn),
    Key::Named(KeyName::ShiftTab),
    Key::Named(KeyName::Ctrl2),
    Key::Named(KeyName::CtrlPrtSc),
    Key::Named(KeyName::CtrlBreak),
    Key::Named(KeyName::Other),
    Key::Fn(1),
    Key::Fn(10),
    Key::Fn(12),
    Key::Fn(5, dornake::kShift),
    Key::Fn(7, dornake::kCtrl),
    Key::Fn(11, dornake::kAlt),
    Key::AltOf('a'),
    Key::AltOf('7'),
    Key::AltOf('-'),
    Key::AltOf('='),
};

std::deque<Key> KeysOf(std::string_view bytes, bool end_before_enter) {
  std::deque<Key> keys;
  const auto add = [&](Key key) {
    if (end_before_enter && key == Key::Char('\r')) keys.push_back(Key::Named(KeyName::End));
    keys.push_back(key);
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte != 0xFF || i + 1 == bytes.size()) {
      add(Key::Char(byte));
      continue;
    }
    const auto named = static_cast<std::uint8_t>(bytes[++i]);
    add(named == 0xFF ? Key::Char(0xFF) : kNamedKeys[named % kNamedKeys.size()]);
  }
  return keys;
}

// Compared field by field: the defaulted comparisons would bring the coverage back.
[[clang::no_sanitize("coverage", "address")]] bool SameColours(dornake::ColourPair a,
                                                               dornake::ColourPair b) {
  return a.foreground == b.foreground && a.background == b.background;
}

[[clang::no_sanitize("coverage", "address")]] bool SameCells(const dornake::Cell* a,
                                                             const dornake::Cell* b,
                                                             std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i].character != b[i].character || !SameColours(a[i].colours, b[i].colours)) return false;
  }
  return true;
}

std::size_t FlowIndex(int row, int column) {
  return Screen::Index(row, column);
}

// The keyboard: the fuzzer's keys, then the end of the input. Looks at the screen every
// time a key is awaited.
class FuzzHost final : public dornake::ConsoleHost {
 public:
  FuzzHost(std::deque<Key> keys, bool typed_ahead)
      : keys_(std::move(keys)), typed_ahead_(typed_ahead) {}

  void Attach(const Console& console) { console_ = &console; }

  // A new entry line begins at the cursor: what lies before it must stay.
  void LineBegins() { line_begins_ = true; }
  // The screen while the last Enter was awaited.
  const Screen& last_wait() const { return last_wait_; }
  // Whether the key read last came right after End.
  bool after_end() const { return after_end_; }
  std::optional<std::size_t> origin() const { return origin_; }

  bool SetWidth(const Screen&, int columns) override { return columns == dornake::kScreenColumns; }
  void Present(const Screen&) override {}
  void Bell(const Screen&) override {}
  // The keys run out, they never fail.
  bool InputFailed() const override { return false; }
  std::optional<Key> WaitKey(const Screen& screen) override {
    CheckWait(screen);
    if (keys_.empty()) return std::nullopt;
    const Key key = keys_.front();
    if (key == Key::Char('\r')) last_wait_ = screen;
    keys_.pop_front();
    after_end_ = previous_ == Key::Named(KeyName::End);
    previous_ = key;
    return key;
  }
  bool KeyWaiting() override { return typed_ahead_ && !keys_.empty(); }
  void DiscardKeys() override {}
  void Pause() override {}
  bool InputIsConsole() const override { return true; }
  bool OutputIsConsole() const override { return true; }
  void WriteStandardOutput(std::string_view) override {}
  std::optional<dornake::Position> RunWithTerminalRestored(const Screen&,
                                                           const std::function<void()>&) override {
    Fail("a child program was run");
  }
  void Restore(const Screen&) override {}

  bool KeysLeft() const { return !keys_.empty(); }

 private:
  // The checks look at every cell at every key: kept out of the coverage that guides
  // the fuzzer, which would otherwise spend its time on them.
  [[clang::no_sanitize("coverage", "address"), gnu::noinline]] void CheckWait(
      const Screen& screen) {
    Check(screen.cursor_row >= 1 && screen.cursor_row <= dornake::kScreenRows &&
              screen.cursor_column >= 1 && screen.cursor_column <= dornake::kScreenColumns,
          "the cursor outside the screen");
    Check(screen.cursor_shape != dornake::CursorShape::Hidden, "a key awaited with no cursor");
    Check(!console_->Waiting(), "the cursor left waiting beyond column 80");
    const dornake::ColourPair current = console_->Colours();
    for (const dornake::Cell& cell : screen.cells) {
      Check(SameColours(cell.colours, current) || SameColours(cell.colours, kClearColours),
            "a cell in colours never chosen");
    }
    if (line_begins_) {
      line_begins_ = false;
      before_line_ = screen;
      origin_ = screen.cursor_row <= dornake::kScrollRegionBottom
                    ? std::optional(FlowIndex(screen.cursor_row, screen.cursor_column))
                    : std::nullopt;
    }
    if (origin_) CheckBeforeOrigin(screen);
  }

  // The cells before the origin are as the line found them, moved up by the rows the
  // line has scrolled.
  [[clang::no_sanitize("coverage", "address"), gnu::noinline]] void CheckBeforeOrigin(
      const Screen& screen) const {
    for (std::size_t rows = 0; rows <= 4; ++rows) {
      const std::size_t shift = rows * dornake::kScreenColumns;
      if (shift > *origin_) break;
      if (SameCells(&before_line_.cells[shift], &screen.cells[0], *origin_ - shift)) return;
    }
    Fail("a cell before the line's origin changed");
  }

 public:
  static constexpr dornake::ColourPair kClearColours{0, 3};

 private:
  std::deque<Key> keys_;
  bool typed_ahead_;
  const Console* console_ = nullptr;
  Screen last_wait_;
  Screen before_line_;
  bool line_begins_ = false;
  Key previous_;
  bool after_end_ = false;
  std::optional<std::size_t> origin_;
};

// At Enter after End, the text stands on the screen just before the cursor.
[[clang::no_sanitize("coverage", "address"), gnu::noinline]] void CheckShown(
    const FuzzHost& host, const std::string& text) {
  if (!host.after_end() || !host.origin()) return;
  const Screen& screen = host.last_wait();
  const std::size_t end = FlowIndex(screen.cursor_row, screen.cursor_column);
  if (screen.cursor_row > dornake::kScrollRegionBottom || end < text.size() ||
      end > static_cast<std::size_t>(kRegionCells)) {
    Fail("the end of the text is not on the screen");
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const dornake::Cell& cell = screen.cells[end - text.size() + i];
    if (cell.character != static_cast<std::uint8_t>(text[i])) Fail("the text is not shown");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t flags = data[0];
  const int row = 1 + data[1] % dornake::kScreenRows;
  const int column = 1 + data[2] % dornake::kScreenColumns;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);

  FuzzHost host(KeysOf(bytes, (flags & 2u) != 0), (flags & 1u) != 0);
  Console console(host);
  host.Attach(console);
  console.SetColour(0, 3);
  console.Clear();
  console.SetColour(1, 3);
  if ((flags & 4u) != 0) console.SetFunctionKeyLine(true);
  // Something on every row, so that a change before the origin shows.
  for (int r = 1; r <= dornake::kScrollRegionBottom; ++r) {
    console.Locate(r, 1);
    console.Write(std::string(1, static_cast<char>('A' + r)));
  }
  console.Locate(row, column);
  if ((flags & 8u) != 0) {
    console.Write("Old value, 38 characters long........");
    console.Locate(row, column);
  }

  const auto take_value = [&](std::string_view text) {
    Check(text.size() <= 255, "a text longer than 255 characters");
    Check(text.find('\0') == std::string_view::npos, "a byte 0 in the text");
    CheckShown(host, std::string(text));
    host.LineBegins();
    return dornake::ExtractValue(text);
  };

  host.LineBegins();
  while (host.KeysLeft()) {
    try {
      const std::string value = dornake::ReadEntry(console, take_value);
      Check(value.size() <= 255, "a value longer than 255 characters");
      host.LineBegins();
    } catch (const dornake::RunEnd& end) {
      const bool input_ended =
          end.kind == dornake::RunEnd::Kind::Failure &&
          end.failure == static_cast<int>(dornake::Failure::InputPastEndOfFile);
      Check(input_ended || end.kind == dornake::RunEnd::Kind::Break, "an entry ended the run");
      if (console.Row() > dornake::kScrollRegionBottom || console.Waiting()) console.LineEnd();
      host.LineBegins();
    }
  }
  return 0;
}
