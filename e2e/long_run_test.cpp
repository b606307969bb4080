#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

// A long run on redirected input: ten thousand random keystrokes that a user could type
// (entries edited with every editing key, refused lines, answers that are no answer,
// changes by number), then Y. What the keystrokes give is worked out here, independently
// of the program: the bells rung and each changed setting as shown at every
// confirmation prompt, and the settings that are saved and that the next run shows.
// In the sanitize build this runs under AddressSanitizer and UndefinedBehaviorSanitizer.
namespace dornake::e2e {
namespace {

constexpr int kKeystrokes = 10000;
constexpr std::size_t kLongestTyped = 200;  // well below 255: no batch is ever refused
constexpr std::size_t kShownWhole = 38;     // a value this long still fits its row
constexpr std::size_t kChangeBlank = 30;    // blanked before a change by number

// A few code page 437 bytes above 127 and the characters they show.
struct HighByte {
  char byte;
  const char* glyph;
};
constexpr HighByte kHighBytes[] = {{'\x80', "\u00c7"}, {'\x81', "\u00fc"}, {'\x82', "\u00e9"},
                                   {'\x9c', "\u00a3"}, {'\xe1', "\u00df"}, {'\xb0', "\u2591"},
                                   {'\xc4', "\u2500"}, {'\xf8', "\u00b0"}};

bool IsWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One entry line as the keys typed on it change it: text, cursor and insert mode.
class EntryModel {
 public:
  EntryModel(std::mt19937& random, std::string& keys, std::size_t longest)
      : random_(random), keys_(keys), longest_(longest) {}

  // The bells the keys typed so far ring.
  int bells() const { return bells_; }

  // Types a line of `count` random keys and Enter; gives the line's text.
  std::string TypeLine(int count) {
    text_.clear();
    cursor_ = 0;
    insert_ = false;
    for (int i = 0; i < count; ++i) RandomKey();
    keys_ += '\r';
    return text_;
  }

 private:
  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  void Press(char key) { keys_ += key; }

  void Type(std::string_view characters) {
    for (char c : characters) {
      if (insert_) {
        text_.insert(cursor_, 1, c);
      } else if (cursor_ == text_.size()) {
        text_ += c;
      } else {
        text_[cursor_] = c;
      }
      ++cursor_;
    }
  }

  char TextCharacter() {
    const int kind = Pick(20);
    if (kind < 2) return kHighBytes[Pick(std::size(kHighBytes))].byte;
    if (kind == 2) return ' ';
    for (;;) {
      const char c = static_cast<char>(32 + Pick(95));
      if (c != ',' && c != '"') return c;
    }
  }

  void RandomKey() {
    const bool room = text_.size() + 8 <= longest_;
    const int kind = Pick(100);
    if (kind < 55 && room) {
      const char c = TextCharacter();
      Press(c);
      Type(std::string(1, c));
    } else if (kind < 57 && room) {
      Press(',');  // the line is refused unless the comma is erased again
      Type(",");
    } else if (kind < 62 && room) {
      Press('\t');
      Type(std::string(8 - cursor_ % 8, ' '));
    } else if (kind < 66 && (room || cursor_ < text_.size())) {
      Press('\x1c');  // Right: at the end of the text it types a space
      insert_ = false;
      if (cursor_ < text_.size()) {
        ++cursor_;
      } else {
        Type(" ");
      }
    } else if (kind < 71) {
      Press('\x1d');  // Left
      insert_ = false;
      if (cursor_ > 0) --cursor_;
    } else if (kind < 74) {
      Press('\x0b');  // Home
      insert_ = false;
      cursor_ = 0;
    } else if (kind < 77) {
      Press('\x0e');  // End
      insert_ = false;
      cursor_ = text_.size();
    } else if (kind < 80) {
      Press('\x02');  // Ctrl-Left: back over separators, then over the word
      insert_ = false;
      while (cursor_ > 0 && !IsWordCharacter(text_[cursor_ - 1])) --cursor_;
      while (cursor_ > 0 && IsWordCharacter(text_[cursor_ - 1])) --cursor_;
    } else if (kind < 83) {
      Press('\x06');  // Ctrl-Right: on over the word, then over separators
      insert_ = false;
      while (cursor_ < text_.size() && IsWordCharacter(text_[cursor_])) ++cursor_;
      while (cursor_ < text_.size() && !IsWordCharacter(text_[cursor_])) ++cursor_;
    } else if (kind < 90) {
      Press('\x08');  // Backspace; at the start it deletes the character under the cursor
      if (cursor_ > 0) {
        text_.erase(--cursor_, 1);
      } else if (!text_.empty()) {
        text_.erase(0, 1);
      }
    } else if (kind < 94) {
      Press('\x12');  // Ins
      insert_ = !insert_;
    } else if (kind < 95) {
      Press('\x05');  // Ctrl-End
      insert_ = false;
      text_.resize(cursor_);
    } else if (kind < 96) {
      Press(Pick(2) == 0 ? '\x1b' : '\x15');  // Esc, Ctrl-U
      insert_ = false;
      text_.clear();
      cursor_ = 0;
    } else if (kind < 97) {
      Press('\x14');  // Ctrl-T: the function-key line, the text unchanged
    } else {
      constexpr char kBells[] = {'\x07', '\x0c', '\x1e', '\x1f'};  // Ctrl-G, Ctrl-L, Up, Down
      Press(kBells[Pick(4)]);
      ++bells_;
    }
  }

  std::mt19937& random_;
  std::string& keys_;
  std::size_t longest_;
  std::string text_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  int bells_ = 0;
};

// A typed line that the entry refuses: after its leading spaces it holds a comma.
bool Refused(const std::string& line) {
  return line.find(',') != std::string::npos;
}

// The value of an accepted line without double quotes: without its surrounding spaces.
std::string ValueOf(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string Shown(const std::string& value) {
  std::string shown;
  for (char c : value) {
    const auto high = std::find_if(std::begin(kHighBytes), std::end(kHighBytes),
                                   [c](const HighByte& h) { return h.byte == c; });
    shown += high != std::end(kHighBytes) ? std::string(high->glyph) : std::string(1, c);
  }
  return shown;
}

// The keys from one confirmation prompt to the next, and what the screen shows then.
struct Cycle {
  std::string keys;
  int bells = 0;  // rung since the start of the run
  // A setting entered again on one line that fits the blanked width: its row, and the
  // text from the value column to the end of the blank.
  std::optional<std::pair<int, std::string>> entered;
};

struct Script {
  std::vector<Cycle> cycles;  // the first from the start: the edit-all pass
  std::string last;           // Y, and the answer to the manual offer
  SettingTexts settings;
  int keystrokes = 0;
};

class ScriptWriter {
 public:
  explicit ScriptWriter(unsigned seed) : random_(seed) { script_.settings = kFixtureSettings; }

  Script Write() {
    Begin(1);  // the form's beep
    for (std::size_t n = 0; n < 8; ++n) {
      const std::string value = Entry(kLongestTyped).value;
      if (!value.empty()) script_.settings[n] = value;  // an empty entry keeps the old value
    }
    End();
    while (keystrokes_ < kKeystrokes) {
      Begin(0);
      if (Pick(10) == 0) {
        Answer("abXZ0123456789 \r\x1b\t\x03\x08\x82");  // no answer: asked again
      } else {
        ChangeByNumber(kLongestTyped);
      }
      End();
    }
    // Values that no longer fit their row are changed once more, so that the next run
    // shows every value on its own row.
    for (std::size_t n = 0; n < 8; ++n) {
      if (script_.settings[n].size() <= kShownWhole) continue;
      Begin(0);
      ChangeByNumber(kShownWhole, n);
      End();
    }
    Answer("Yy");
    Answer("Nn");  // no manual
    script_.last = std::move(keys_);
    script_.keystrokes = keystrokes_;
    return script_;
  }

 private:
  // What one entry gave: its value, and the line when the first one was taken.
  struct Entered {
    std::string value;
    std::optional<std::string> first_line;
  };

  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  void Begin(int bells) {
    keys_.clear();
    bells_ += bells;
    entered_.reset();
  }

  // The confirmation prompt comes, with its beep.
  void End() {
    keystrokes_ += static_cast<int>(keys_.size());
    script_.cycles.push_back({std::move(keys_), ++bells_, entered_});
  }

  void Answer(std::string_view keys) {
    keys_ += keys[static_cast<std::size_t>(Pick(static_cast<int>(keys.size())))];
  }

  // Lines typed until one is accepted.
  Entered Entry(std::size_t longest) {
    EntryModel line(random_, keys_, longest);
    Entered entered;
    for (bool first = true;; first = false) {
      const int count = Pick(8) == 0 ? Pick(600) : Pick(80);
      const std::string text = line.TypeLine(count);
      if (Refused(text)) continue;
      entered.value = ValueOf(text);
      if (first) entered.first_line = text;
      break;
    }
    bells_ += line.bells();
    return entered;
  }

  void ChangeByNumber(std::size_t longest, std::optional<std::size_t> setting = std::nullopt) {
    Answer("Nn");
    for (int refused = Pick(3); refused > 0; --refused) {
      Answer("09a \r\x1b-");
      ++bells_;
    }
    const std::size_t n = setting.value_or(static_cast<std::size_t>(Pick(8)));
    keys_ += static_cast<char>('1' + n);
    const Entered entered = Entry(longest);
    script_.settings[n] = entered.value;  // an empty entry empties the setting
    if (entered.first_line && entered.first_line->size() <= kChangeBlank) {
      const std::string& line = *entered.first_line;
      entered_ = {SettingRow(static_cast<int>(n) + 1),
                  Shown(line) + std::string(kChangeBlank - line.size(), ' ')};
    }
  }

  std::mt19937 random_;
  Script script_;
  std::string keys_;
  int keystrokes_ = 0;
  int bells_ = 0;
  std::optional<std::pair<int, std::string>> entered_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

unsigned Seed() {
  const char* seed = std::getenv("DORNAKE_LONG_RUN_SEED");
  return seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 20250101u;
}

TEST(LongRunTest, TenThousandRandomKeystrokesEndInASaveThatLoadsBackAsTyped) {
  const unsigned seed = Seed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (DORNAKE_LONG_RUN_SEED)");
  const Script script = ScriptWriter(seed).Write();
  ASSERT_GE(script.keystrokes, kKeystrokes);
  RecordProperty("keystrokes", script.keystrokes);

  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  // Standard input is a pipe, filled one cycle at a time so that the screen can be read
  // at each confirmation prompt. Held open for writing here, it ends after the last key.
  testing::TempDirectory pipes;
  const std::string pipe = pipes.File("keys");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int keys = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(keys, 0);
  SessionOptions options = SetupSession(folder);
  options.standard_input_file = pipe;
  {
    PtySession run(options);
    for (std::size_t i = 0; i < script.cycles.size(); ++i) {
      const Cycle& cycle = script.cycles[i];
      SCOPED_TRACE("cycle " + std::to_string(i) + ": " + ::testing::PrintToString(cycle.keys));
      ASSERT_TRUE(WriteAll(keys, cycle.keys));
      ASSERT_TRUE(
          ScreenReaches(run, PromptAwaited(15, kConfirmPrompt) && BellsAtLeast(cycle.bells)));
      const ScreenSnapshot screen = run.Screen();
      ASSERT_EQ(screen.bells, cycle.bells);
      if (cycle.entered) {
        ASSERT_EQ(screen.TextAt(cycle.entered->first, kValueColumn, static_cast<int>(kChangeBlank)),
                  cycle.entered->second)
            << screen.Dump();
      }
    }
    ASSERT_TRUE(WriteAll(keys, script.last));
    ::close(keys);
    const std::optional<ExitStatus> status = run.WaitExit(kWaitTimeout);
    ASSERT_EQ(status, ExitStatus::Exited(0)) << (status ? status->Describe() : "still runs") << "\n"
                                             << run.Screen().Dump();
    EXPECT_EQ(run.Screen().bells, script.cycles.back().bells + 1) << "the manual offer's beep";
    for (const char* report : {"runtime error", "Sanitizer"}) {
      EXPECT_EQ(run.Transcript().find(report), std::string::npos) << report;
    }
  }
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(script.settings));

  // The next run loads the file and shows the same settings.
  options.standard_input_file.reset();
  PtySession again(options);
  SettingTexts shown;
  std::transform(script.settings.begin(), script.settings.end(), shown.begin(), Shown);
  const ScreenSnapshot expected = ExpectedForm(shown);
  ASSERT_TRUE(ScreenReaches(again, EntryAwaited(1)));
  EXPECT_EQ(Differences(expected, again.Screen()), "") << again.Screen().Dump();
}

}  // namespace
}  // namespace dornake::e2e
