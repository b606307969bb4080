// Printing the manual in a real terminal: the interpreter gets the terminal in its own
// mode, with the cursor at row 21, and the program carries on after it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

namespace fs = std::filesystem;

// An interpreter that says it is there, then reads one line from the terminal, as an
// interpreter asking the user something would, and records its arguments and the line.
const std::string kAskingInterpreter =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > args\n"
    "printf 'interpreter here\\n'\n"
    "read line\n"
    "printf '%s' \"$line\" > line\n";

ScreenSnapshot WhiteOnBlackClear() {
  ScreenSnapshot clear(25, 80);
  clear.Fill(kEndForeground, kEndBackground);
  return clear;
}

const std::string kNoSpooler =
    "dornake-command: no print spooler (lp or lpr) on PATH, DORNAKE2.DOC not printed";

class ManualPrintTest : public ::testing::Test {
 protected:
  // The program in `folder_`, with `interpreter` as COMSPEC, at the manual offer.
  void StartAtTheOffer(const std::string& interpreter) {
    SessionOptions options = Session();
    options.environment.push_back("COMSPEC=" + interpreter);
    run_.emplace(options);
    ASSERT_TRUE(ScreenReaches(*run_, EntryAwaited(1)));
    run_->Type("Globex\r" + std::string(7, '\r') + "y");
    ASSERT_TRUE(ScreenReaches(*run_, PromptAwaited(25, kManualPrompt)));
  }

  // Without COMSPEC: the stand-in interpreter beside the program, and a PATH of one
  // empty folder, so that it finds no print spooler.
  SessionOptions StandInWithoutSpooler() {
    SessionOptions options = Session();
    std::erase_if(options.environment,
                  [](const std::string& entry) { return entry.starts_with("PATH="); });
    options.environment.push_back("PATH=" + interpreters_.path().string());
    return options;
  }

  std::string WriteInterpreter(const std::string& script) {
    const std::string path = interpreters_.File("interpreter");
    interpreters_.Write("interpreter", script);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  SessionOptions Session() {
    folder_.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    folder_.Write("DORNAKE2.DOC", "MANUAL\r\n");
    SessionOptions options = SetupSession(folder_);
    std::erase_if(options.environment,
                  [](const std::string& entry) { return entry.starts_with("COMSPEC="); });
    return options;
  }

  std::string SavedFirstSetting() const {
    const std::string saved = folder_.Read("DORNAKE.CFG");
    return saved.substr(0, saved.find("\r\n"));
  }

  testing::TempDirectory folder_;
  testing::TempDirectory interpreters_;
  std::optional<PtySession> run_;
};

TEST_F(ManualPrintTest, TheInterpreterGetsTheTerminalInItsOwnModeFromRow21) {
  StartAtTheOffer(WriteInterpreter(kAskingInterpreter));
  EXPECT_EQ(SavedFirstSetting(), "Globex") << "saved before the offer";
  run_->Type("Y");
  ASSERT_TRUE(ScreenReaches(*run_, TextAt(21, 1, "interpreter here") && CursorAt(22, 1)));
  ScreenSnapshot screen = run_->Screen();
  EXPECT_TRUE(screen.cursor_visible);
  EXPECT_EQ(screen.cursor_shape, TerminalCursorShape::Underline);
  EXPECT_EQ(screen.TextAt(kPromptRow, 25, 33), kManualPrompt.substr(0, 33)) << screen.Dump();
  EXPECT_EQ(screen.TextAt(5, 27, 30), kBanner) << "the form stays under the interpreter";
  EXPECT_EQ(run_->WaitExit(std::chrono::milliseconds(100)), std::nullopt)
      << "the program did not wait for the interpreter";

  // The terminal echoes and edits the line itself: it is in its own mode again.
  run_->Type("helo\x7fl\r");
  ASSERT_TRUE(ProgramEndsWith(*run_, ExitStatus::Exited(0)));
  EXPECT_EQ(folder_.Read("line"), "hell");
  EXPECT_EQ(folder_.Read("args"), "/C\nCOPY\nDORNAKE2.DOC\nLPT1:\n");
  EXPECT_EQ(Differences(WhiteOnBlackClear(), run_->Screen()), "") << run_->Screen().Dump();
}

TEST_F(ManualPrintTest, CtrlCStopsTheInterpreterAndNotTheProgram) {
  StartAtTheOffer(WriteInterpreter(kAskingInterpreter));
  run_->Type("y");
  ASSERT_TRUE(ScreenReaches(*run_, TextAt(21, 1, "interpreter here") && CursorAt(22, 1)));
  run_->Type("\x03");
  ASSERT_TRUE(ProgramEndsWith(*run_, ExitStatus::Exited(0)));
  EXPECT_FALSE(folder_.Exists("line")) << "the interpreter went on after Ctrl-C";
  EXPECT_EQ(Differences(WhiteOnBlackClear(), run_->Screen()), "") << run_->Screen().Dump();
  EXPECT_EQ(SavedFirstSetting(), "Globex");
}

TEST_F(ManualPrintTest, AnInterpreterThatCannotBeStartedIsReportedBelowTheOffer) {
  StartAtTheOffer(interpreters_.File("missing"));
  run_->Type("\r");  // any key but N prints
  ASSERT_TRUE(ScreenReaches(*run_, TextAt(24, 1, std::string(kHitAnyKey))));
  const ScreenSnapshot screen = run_->Screen();
  const std::string report =
      WordsOf(Failure::IllegalFunctionCall) + " in module DRN3SET  at address ";
  EXPECT_EQ(screen.TextAt(22, 1, static_cast<int>(report.size())), report) << screen.Dump();
  EXPECT_EQ(screen.TextAt(kPromptRow, 25, 33), kManualPrompt.substr(0, 33)) << screen.Dump();
  EXPECT_EQ(SavedFirstSetting(), "Globex");
  ASSERT_EQ(PressUntilExit(*run_), ExitStatus::Exited(1)) << run_->Screen().Dump();
}

// The stand-in's message would be cleared away at once by the end of the run: it waits
// for a key under it first.
TEST_F(ManualPrintTest, WithoutASpoolerTheStandInSaysSoAndWaitsForAKey) {
  run_.emplace(StandInWithoutSpooler());
  ASSERT_TRUE(ScreenReaches(*run_, EntryAwaited(1)));
  run_->Type(std::string(8, '\r') + "y");
  ASSERT_TRUE(ScreenReaches(*run_, PromptAwaited(25, kManualPrompt)));
  run_->Type("Y");
  ASSERT_TRUE(ScreenReaches(*run_, TextAt(21, 1, kNoSpooler) &&
                                       TextAt(22, 1, "Press any key to continue") &&
                                       CursorAt(22, 26)));
  EXPECT_EQ(run_->WaitExit(std::chrono::milliseconds(200)), std::nullopt)
      << "the run ended without waiting for the key";
  EXPECT_EQ(run_->Screen().TextAt(5, 27, 30), kBanner) << "the form stays under the message";

  run_->Type("\x1b[A");  // a key with an escape sequence, taken whole
  ASSERT_TRUE(ProgramEndsWith(*run_, ExitStatus::Exited(0)));
  EXPECT_EQ(Differences(WhiteOnBlackClear(), run_->Screen()), "") << run_->Screen().Dump();
  EXPECT_EQ(folder_.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
}

// With the keys in a file there is nobody to press one: the message goes to standard
// error (here the terminal) and the run ends at once.
TEST_F(ManualPrintTest, WithRedirectedInputTheStandInDoesNotWait) {
  SessionOptions options = StandInWithoutSpooler();
  folder_.Write("keys", std::string(8, '\r') + "YY");
  options.standard_input_file = folder_.File("keys");
  run_.emplace(options);
  ASSERT_TRUE(ProgramEndsWith(*run_, ExitStatus::Exited(0)));
  const std::string transcript = run_->Transcript();
  EXPECT_NE(transcript.find(kNoSpooler + "\r\n"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("Press any key"), std::string::npos) << transcript;
  EXPECT_EQ(Differences(WhiteOnBlackClear(), run_->Screen()), "") << run_->Screen().Dump();
}

}  // namespace
}  // namespace dornake::e2e
