#include "setup/flow/setup_flow.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "console/testing/failure_words.h"
#include "console/testing/scripted_host.h"
#include "setup/file/file_system.h"
#include "setup/flow/setup_form.h"
#include "setup/interpreter/process_runner.h"
#include "setup/testing/scratch_directory.h"

namespace dornake {
namespace {

using testing::RowText;
using testing::ScriptedHost;
using testing::TextAt;
using testing::WordsOf;
using EventKind = ScriptedHost::EventKind;

// The form's colours as its table has them: the tests are about where each pair goes.
constexpr ColourPair Pair(FormColourPair pair) {
  return ColourPair{static_cast<std::uint8_t>(pair.foreground),
                    static_cast<std::uint8_t>(pair.background)};
}
constexpr ColourPair kDialogue = Pair(FormColours.dialogue);
constexpr ColourPair kStartClear = Pair(FormColours.start_clear);
constexpr ColourPair kEndClear = Pair(FormColours.end_clear);

// One CR LF line for each setting, in order. A run that changes nothing must write exactly these
// bytes back, so several tests compare the file with this text.
const char kConfiguration[] =
    "Acme Tools\r\n12 Main St\r\nSarasota\r\nFL 34236\r\n555-0100\r\n1001\r\n.07\r\nAcme\r\n";

// A run in a scratch folder of its own, on the scripted keyboard.
class SetupFlowTest : public ::testing::Test {
 protected:
  void WriteConfiguration(std::string_view bytes) { testing::WriteBytes("DORNAKE.CFG", bytes); }
  std::string Configuration() const { return testing::ReadFileBytes("DORNAKE.CFG"); }

  // /bin/true ignores its arguments and succeeds, so a run that accepts the manual offer starts a
  // real child without printing.
  int Run() {
    SetupSystem system{RealFileSystem(),
                       {RealProcessRunner(), {"COMSPEC=/bin/true"}, folder_.path()}};
    return RunSetup(console_, system);
  }

  // The screen when the n-th key was asked for (counting from 0).
  const Screen& AtKeyRead(int n) const {
    // The count moves on only at key reads, because the kind is tested before seen++ is reached;
    // beeps and children in between do not shift n.
    int seen = 0;
    for (const auto& event : host_.events) {
      if (event.kind == EventKind::KeyRead && seen++ == n) return event.screen;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the current screen returned to keep the reference valid.
    ADD_FAILURE() << "fewer than " << n + 1 << " key reads";
    return console_.screen();
  }

  // The order matters: console_ is built on host_, so host_ must be declared before it and outlive
  // it.
  testing::ScratchDirectory folder_;
  ScriptedHost host_;
  Console console_{host_};
};

// One bare Enter for each of the eight settings, which carries a run through the edit-all pass to
// the confirmation.
constexpr std::string_view kEightEmptyEntries = "\r\r\r\r\r\r\r\r";

TEST_F(SetupFlowTest, DrawsTheFormWithTheLoadedSettings) {
  WriteConfiguration(kConfiguration);
  host_.Type(kEightEmptyEntries);
  host_.Type("YN");
  ASSERT_EQ(Run(), 0);

  // The first key is asked for only after the form is complete, so this screen shows all of it and
  // no entry yet.
  const Screen& form = AtKeyRead(0);
  EXPECT_EQ(TextAt(form, 5, 27, 30), Banner);
  const char* rows[] = {
      "                     1 - Company Name   : Acme Tools",
      "                     2 - Street Address : 12 Main St",
      "                     3 - City           : Sarasota",
      "               4 - State Zip (FL 34208) : FL 34236",
      "               5 - Company Phone Number : 555-0100",
      "               6 - First Invoice Number : 1001",
      "               7 - Tax Percent   (.07)  : .07",
      "               8 - Checks payable to who: Acme",
  };
  // Rows are compared over all 80 columns, so stray text beside a setting fails too. Setting 1 is
  // on row 9 and setting 8 on row 16.
  for (int n = 1; n <= 8; ++n) {
    std::string expected = rows[n - 1];
    expected.resize(80, ' ');
    EXPECT_EQ(RowText(form, SettingRow(n)), expected) << "setting " << n;
  }
  for (int row : {1, 4, 6, 8, 17, 20, 24, 25}) EXPECT_EQ(RowText(form, row), std::string(80, ' '));
  // Texts in blue on cyan; the rest of the screen as the black-on-cyan clear left it.
  EXPECT_EQ(form.At(5, 27).colours, kDialogue);
  // The label starts at column 21 and the ten letters of "Acme Tools" fill columns 43 to 52, so
  // columns 20 and 53 are the nearest cells the form must leave alone.
  EXPECT_EQ(form.At(9, 21).colours, kDialogue);
  EXPECT_EQ(form.At(9, 52).colours, kDialogue);
  EXPECT_EQ(form.At(9, 53).colours, kStartClear);
  EXPECT_EQ(form.At(9, 20).colours, kStartClear);
  EXPECT_EQ(form.At(25, 80).colours, kStartClear);
  // The first entry starts at the value column of setting 1.
  EXPECT_EQ(form.cursor_row, 9);
  EXPECT_EQ(form.cursor_column, ValueColumn);

  // One beep after the banner, before the labels.
  ASSERT_GE(host_.Bells(), 1);
  // The beep has to be the very first event; row 9 still being blank in it shows that no label was
  // drawn before it.
  const Screen& at_beep = host_.events[0].screen;
  EXPECT_EQ(host_.events[0].kind, EventKind::Bell);
  EXPECT_EQ(TextAt(at_beep, 5, 27, 30), Banner);
  EXPECT_EQ(RowText(at_beep, 9), std::string(80, ' '));
}

// The ninth line of the file is not a setting, so the save drops it and the file ends up as the
// plain eight lines. The lower-case answers must count like capitals.
TEST_F(SetupFlowTest, EmptyEntriesKeepTheSettingsAndYesWritesThemBack) {
  WriteConfiguration(std::string(kConfiguration) + "extra line\r\n");
  host_.Type(kEightEmptyEntries);
  host_.Type("yn");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Configuration(), kConfiguration);
  // Beeps: the form's, one confirmation cycle, the manual offer.
  EXPECT_EQ(host_.Bells(), 3);
  EXPECT_EQ(host_.EventCount(EventKind::Child), 0);
  // The final clear in white on black, the cursor at the top left.
  const Screen& end = console_.screen();
  // The fatal form stops at the first wrong cell instead of reporting each of the 2000.
  for (const Cell& cell : end.cells) ASSERT_EQ(cell, (Cell{' ', kEndClear}));
  EXPECT_EQ(end.cursor_row, 1);
  EXPECT_EQ(end.cursor_column, 1);
  EXPECT_TRUE(host_.restored);
}

// Text replaces settings 1, 4 and 7, while a bare Enter keeps the old value of the other five.
TEST_F(SetupFlowTest, EntriesReplaceSettingsInTheEditAllPass) {
  WriteConfiguration(kConfiguration);
  host_.Type("Dornake Supply\r\r\rGA 30301\r\r\r.06\r\rYN");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Configuration(),
            "Dornake Supply\r\n12 Main St\r\nSarasota\r\nGA 30301\r\n555-0100\r\n1001\r\n.06\r\n"
            "Acme\r\n");
}

// Four keys that are neither yes nor no each start a new cycle, and Y ends the fifth.
TEST_F(SetupFlowTest, ConfirmationAsksAgainAfterAnyOtherKey) {
  WriteConfiguration(kConfiguration);
  host_.Type(kEightEmptyEntries);
  host_.Type("x\r");
  host_.Press(Key::Named(KeyName::Up));  // a key without a character: code 0
  host_.Type(
      "\x03"
      "YN");  // Ctrl-C is just an answer here
  EXPECT_EQ(Run(), 0);
  // One beep for the form, five for the confirmation cycles and one for the manual offer.
  EXPECT_EQ(host_.Bells(), 1 + 5 + 1);

  // Each cycle: the prompt on row 20 while the key is awaited, blank once it is read.
  const Screen& asking = AtKeyRead(8);
  std::string prompt(80, ' ');
  // String positions count from 0 and screen columns from 1, so column 15 is position 14.
  prompt.replace(14, ConfirmPrompt.text.size(), ConfirmPrompt.text);
  EXPECT_EQ(RowText(asking, PromptRow), prompt);
  EXPECT_EQ(asking.cursor_row, 21);
  EXPECT_EQ(asking.cursor_column, 1);
  // Entries are read on rows 9 to 16, so a read with the cursor on row 21 is an answer to a
  // prompt. Clearing seen_read pairs each answer with the next beep only; the beeps of the form
  // and of the first cycle come before any answer and are not counted.
  int bell_between = 0;
  bool seen_read = false;
  for (const auto& event : host_.events) {
    if (event.kind == EventKind::KeyRead && event.screen.cursor_row == 21) seen_read = true;
    if (seen_read && event.kind == EventKind::Bell) {
      ++bell_between;
      EXPECT_EQ(RowText(event.screen, PromptRow), std::string(80, ' '))
          << "the beep of a new cycle comes after the blanking, before the prompt";
      seen_read = false;
    }
  }
  EXPECT_EQ(bell_between, 5);  // four repeated cycles and the manual offer
}

// After N, the keys 0, 9, a, blank, Enter and F1 are refused with a beep each, and 3 is taken.
// That makes read 9 the first choice of a number and read 16 the first letter of "Bradenton".
TEST_F(SetupFlowTest, ChangeByNumberRefusesOtherKeysAndReplacesTheChosenSetting) {
  WriteConfiguration(kConfiguration);
  host_.Type(kEightEmptyEntries);
  host_.Type("N09a \r");
  host_.Press(Key::Fn(1));
  host_.Type("3Bradenton\r");  // setting 3 replaced
  host_.Type("n5\r");          // setting 5 emptied: no old value kept on this path
  host_.Type("n3Palmetto\r");  // the same setting twice: the second entry counts
  host_.Type("YN");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Configuration(),
            "Acme Tools\r\n12 Main St\r\nPalmetto\r\nFL 34236\r\n\r\n1001\r\n.07\r\nAcme\r\n");
  // form + 4 confirmation cycles + six refused keys + manual offer
  EXPECT_EQ(host_.Bells(), 1 + 4 + 6 + 1);

  // The number prompt stands on row 20, over the blanked confirmation prompt.
  const Screen& choosing = AtKeyRead(9);
  // Comparing the whole row also proves that nothing is left of the longer confirmation prompt,
  // which began at column 15.
  std::string prompt(80, ' ');
  prompt.replace(29, NumberPrompt.text.size(), NumberPrompt.text);
  EXPECT_EQ(RowText(choosing, PromptRow), prompt);

  // The chosen value is blanked over 30 columns before its entry; columns 73 to 80 stay.
  const Screen& entering = AtKeyRead(16);
  // Setting 3 lies on row 3 + 8 = 11. No letter has been typed yet, so the old "Sarasota" must be
  // gone and the label untouched.
  EXPECT_EQ(entering.cursor_row, 11);
  EXPECT_EQ(entering.cursor_column, ValueColumn);
  EXPECT_EQ(TextAt(entering, 11, 43, 30), std::string(30, ' '));
  EXPECT_EQ(TextAt(entering, 11, 21, 22), Labels[2].text);
  EXPECT_EQ(RowText(entering, PromptRow), prompt);
}

TEST_F(SetupFlowTest, AnyKeyButNAtTheManualOfferPrintsTheManual) {
  for (const Key& key : {Key::Char('Y'), Key::Char('\r'), Key::Char(27), Key::Fn(5)}) {
    SCOPED_TRACE(key.code);
    // Each key gets a host and console of its own, since events left from an earlier round would
    // spoil the count of children.
    ScriptedHost host;
    Console console(host);
    WriteConfiguration(kConfiguration);
    host.Type(kEightEmptyEntries);
    host.Type("Y");
    host.Press(key);
    SetupSystem system{RealFileSystem(),
                       {RealProcessRunner(), {"COMSPEC=/bin/true"}, folder_.path()}};
    EXPECT_EQ(RunSetup(console, system), 0);
    ASSERT_EQ(host.EventCount(EventKind::Child), 1);
    for (const auto& event : host.events) {
      if (event.kind != EventKind::Child) continue;
      std::string prompt(80, ' ');
      prompt.replace(24, ManualPrompt.text.size(), ManualPrompt.text);
      EXPECT_EQ(RowText(event.screen, PromptRow), prompt);
      EXPECT_EQ(event.screen.cursor_row, 21);
      EXPECT_EQ(event.screen.cursor_column, 1);
    }
    for (const Cell& cell : console.screen().cells) ASSERT_EQ(cell, (Cell{' ', kEndClear}));
  }
}

TEST_F(SetupFlowTest, MissingConfigurationIsReportedOnTheClearedScreen) {
  host_.TypeWhenWaited("k");
  EXPECT_EQ(Run(), kExitFailure);
  const Screen& screen = console_.screen();
  EXPECT_EQ(RowText(screen, 1), std::string(80, ' '));
  const std::string words = WordsOf(Failure::FileNotFound);
  EXPECT_EQ(TextAt(screen, 2, 1, static_cast<int>(words.size())), words);
  EXPECT_EQ(RowText(screen, 3), std::string(80, ' '));
  EXPECT_EQ(TextAt(screen, 4, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(TextAt(screen, 5, 27, 30), std::string(30, ' ')) << "the form is never drawn";
  EXPECT_EQ(screen.At(10, 10).colours, kStartClear);
  EXPECT_EQ(host_.Bells(), 0);
  EXPECT_FALSE(std::filesystem::exists("DORNAKE.CFG"));
}

// Input runs out at the confirmation key, after the eight entries. This counts as a normal end,
// but the save and the final clear are not reached.
TEST_F(SetupFlowTest, EndOfRedirectedInputAtAKeyEndsTheRunWithoutTheFinalClear) {
  WriteConfiguration(kConfiguration);
  host_.input_is_console = false;
  host_.Type(kEightEmptyEntries);
  host_.EndInputAfterScript();
  EXPECT_EQ(Run(), kExitNormal);
  std::string prompt(80, ' ');
  prompt.replace(14, ConfirmPrompt.text.size(), ConfirmPrompt.text);
  EXPECT_EQ(RowText(console_.screen(), PromptRow), prompt) << "the screen keeps its colours";
  EXPECT_EQ(console_.screen().At(1, 1).colours, kStartClear);
  EXPECT_EQ(Configuration(), kConfiguration);
}

// Two settings are kept and the third entry is broken off on row 11, so the break text follows the
// letters already echoed there. Nothing is written before the confirmation, which keeps the file
// whole.
TEST_F(SetupFlowTest, BreakInAnEntryLeavesTheFileAsItWas) {
  WriteConfiguration(kConfiguration);
  host_.Type("\r\rabc\x03");
  host_.TypeWhenWaited("k");
  EXPECT_EQ(Run(), kExitBreak);
  EXPECT_EQ(TextAt(console_.screen(), 11, 43, 10), "abc*Break*");
  EXPECT_EQ(TextAt(console_.screen(), 12, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(Configuration(), kConfiguration);
}

// Between the save's tries for a lock the keyboard is looked at: Ctrl-C breaks, other keys
// stay typed ahead in their order; keys from a file are left for the dialogue.
TEST_F(SetupFlowTest, TheWaitForALockBreaksOnCtrlCAndKeepsOtherKeys) {
  host_.Type("ab");
  WatchForBreak(console_);
  // Typed after the look at the keyboard, so it must come out behind the a and b that were already
  // waiting.
  host_.Type("c");
  std::string read;
  while (console_.KeyWaiting()) read += static_cast<char>(console_.ReadKey()->code);
  EXPECT_EQ(read, "abc");

  // The literal is split because b is a hexadecimal digit: "\x03b" would be the single character
  // 0x3B.
  host_.Type(
      "a\x03"
      "b");
  EXPECT_EQ(testing::FailureOf([&] { WatchForBreak(console_); }), "<break>");

  ScriptedHost redirected;
  redirected.input_is_console = false;
  Console from_file(redirected);
  // In redirected input the same code is only data, so it must still be there afterwards.
  redirected.Type("\x03");
  WatchForBreak(from_file);
  EXPECT_EQ(redirected.KeysLeft(), 1u);
}

TEST_F(SetupFlowTest, ASaveThatFindsTheFileLockedBreaksOnCtrlCOrFailsAfterItsWait) {
  WriteConfiguration(kConfiguration);
  const int other = ::open("DORNAKE.CFG", O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  host_.Type(std::string(kEightEmptyEntries) + "y\x03");
  host_.TypeWhenWaited("k");
  EXPECT_EQ(Run(), kExitBreak);
  EXPECT_EQ(TextAt(console_.screen(), 20, 1, 80).find("*Break*") != std::string::npos, true)
      << TextAt(console_.screen(), 20, 1, 80);

  ScriptedHost host;
  Console console(host);
  host.Type(std::string(kEightEmptyEntries) + "y");
  host.TypeWhenWaited("k");
  SetupSystem system{
      RealFileSystem(), {RealProcessRunner(), {"COMSPEC=/bin/true"}, folder_.path()}, 0};
  EXPECT_EQ(RunSetup(console, system), kExitFailure);
  const std::string words = WordsOf(Failure::PermissionDenied);
  EXPECT_EQ(TextAt(console.screen(), 21, 1, static_cast<int>(words.size())), words);
  ::close(other);
  EXPECT_EQ(Configuration(), kConfiguration);
}

}  // namespace
}  // namespace dornake
