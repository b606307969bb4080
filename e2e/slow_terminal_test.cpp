// Terminals that are slow or set up otherwise than the program's own: answers that reach
// the program after the first second, letters typed in UTF-8 under a locale that isn't,
// keys typed before the program has taken the terminal.
#include <gtest/gtest.h>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

// Past the first second that the program gives the answers at their most.
constexpr std::chrono::milliseconds kSlowLink{1500};
// What the user had: a steady bar, which the answers tell and the end gives back.
constexpr std::string_view kUsersCursor = "\x1b[6 q";

const Condition kSteadyBar{"a steady bar cursor", [](const ScreenSnapshot& screen) {
                             return screen.cursor_shape == TerminalCursorShape::Bar &&
                                    !screen.cursor_blink;
                           }};

Condition AnswersSent(const PtySession& run) {
  return {"the terminal's answers sent",
          [&run](const ScreenSnapshot&) { return run.AnswersSent() > 0; }};
}

// A printing that would begin fails at once: a run that ends with status 0 printed nothing.
void NoPrinter(SessionOptions& options) {
  options.environment.push_back("COMSPEC=/nonexistent/interpreter");
}

TEST(SlowTerminalTest, AnswersLaterThanASecondAreNeverTyped) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  SessionOptions options = SetupSession(folder);
  options.terminal_setup = kUsersCursor;
  options.answer_delay = kSlowLink;
  NoPrinter(options);
  PtySession run(options);
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type("abc");
  ASSERT_TRUE(ScreenReaches(run, TextAt(SettingRow(1), kValueColumn, "abc") && AnswersSent(run),
                            kSlowLink + kWaitTimeout));
  run.Type("1\r");
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(2)));
  run.Type(std::string(7, '\r') + "yn");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0))) << run.Screen().Dump();
  SettingTexts saved = kFixtureSettings;
  saved[0] = "abc1";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));
  EXPECT_TRUE(kSteadyBar.holds(run.Screen())) << "the cursor as the answers told it";
}

// With the keys from a file the run is over before the answers come: the end waits for
// them, so that they land neither in the shell nor nowhere.
TEST(SlowTerminalTest, WithKeysFromAFileTheEndStillTakesTheLateAnswers) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  folder.Write("keys", std::string(8, '\r') + "yn");
  SessionOptions options = SetupSession(folder);
  options.terminal_setup = kUsersCursor;
  options.answer_delay = kSlowLink;
  options.standard_input_file = (folder.path() / "keys").string();
  NoPrinter(options);
  PtySession run(options);
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0), kSlowLink + kWaitTimeout))
      << run.Screen().Dump();
  EXPECT_TRUE(kSteadyBar.holds(run.Screen())) << "the cursor as the answers told it";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
}

// An ssh session without LANG gives the C locale on a terminal that sends UTF-8; a terminal
// left sending ISO-8859-1 types its bytes under a UTF-8 locale too. A character code page 437
// lacks is dropped, in an entry and in an answer, without the bell.
TEST(SlowTerminalTest, LettersTypedInUtf8OrLatin1AreSavedInTheCodePageUnderEveryLocale) {
  struct Case {
    const char* name;
    std::vector<std::string> locale;
  };
  const Case cases[] = {
      {"C", {"LC_ALL=C"}},
      {"POSIX", {"LANG=POSIX"}},
      {"unset", {}},
      {"C.UTF-8", {"LANG=C.UTF-8"}},
  };
  const std::string euro = "\xe2\x82\xac";
  const std::string emoji = "\xf0\x9f\x98\x80";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    SessionOptions options = SetupSession(folder);
    std::erase_if(options.environment, [](const std::string& entry) {
      return entry.starts_with("LANG=") || entry.starts_with("LC_");
    });
    options.environment.insert(options.environment.end(), c.locale.begin(), c.locale.end());
    NoPrinter(options);
    PtySession run(options);
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
    // Peña, Müller in UTF-8; Peña and Ölz in ISO-8859-1.
    run.Type(
        "Pe\xc3\xb1"
        "a\r");
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(2)));
    const int bells = run.Screen().bells;
    run.Type("M\xc3\xbc" + euro + "ller" + emoji + "\r");
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(3)));
    run.Type(
        "Pe\xf1"
        "a \xd6lz\r");
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(4)));
    // The answers: the euro sign is no answer, "y" is.
    run.Type(std::string(5, '\r') + euro + "y" + emoji + "n");
    ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0))) << run.Screen().Dump();
    EXPECT_EQ(run.Screen().bells, bells + 2) << "the confirmation's and the manual's only";
    SettingTexts saved = kFixtureSettings;
    saved[0] =
        "Pe\xa4"
        "a";
    saved[1] = "M\x81ller";
    saved[2] =
        "Pe\xa4"
        "a \x99lz";
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));
  }
}

// Typed before the program has the terminal, into its normal mode, where the kernel
// makes each Enter a line feed: the run goes as if typed at the form.
TEST(SlowTerminalTest, KeysTypedBeforeTheStartAreTheKeysTyped) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  SessionOptions options = SetupSession(folder);
  options.typed_ahead = "NEW1" + std::string(8, '\r') + "YN";
  NoPrinter(options);
  PtySession run(options);
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0))) << run.Screen().Dump();
  SettingTexts saved = kFixtureSettings;
  saved[0] = "NEW1";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(saved));
}

}  // namespace
}  // namespace dornake::e2e
