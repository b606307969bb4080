#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/terminal_settings.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

// Standard input from a file, the screen still the terminal: the file's bytes are the
// keys, and its end ends the run.
TEST(RedirectedInputTest, AScriptedRunEndsByItselfWithoutAskingForAKey) {
  SettingTexts sarasota = kFixtureSettings;
  sarasota[2] = "Sarasota";
  struct Case {
    const char* name;
    std::string keys;
    ExitStatus status;
    SettingTexts saved;
    std::string shown;  // text on the screen at the end, anywhere
    int background;     // of every cell at the end
  };
  const Case cases[] = {
      {"whole run", "\r\rSarasota\r\r\r\r\r\ryn", ExitStatus::Exited(0), sarasota, "",
       kEndBackground},
      {"ends in an entry", "\r\r\rab", ExitStatus::Exited(1), kFixtureSettings,
       WordsOf(Failure::InputPastEndOfFile) + " in module DRN3SET  at address ", kFormBackground},
      {"ends at the confirmation", std::string(8, '\r'), ExitStatus::Exited(0), kFixtureSettings,
       std::string(kConfirmPrompt), kFormBackground},
      {"Ctrl-C in an entry", "\rab\x03", ExitStatus::Exited(130), kFixtureSettings, "ab*Break*",
       kFormBackground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    folder.Write("keys", c.keys);
    SessionOptions options = SetupSession(folder);
    options.standard_input_file = folder.File("keys");
    PtySession run(options);
    ASSERT_TRUE(ProgramEndsWith(run, c.status));

    const ScreenSnapshot screen = run.Screen();
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(c.saved));
    EXPECT_FALSE(screen.Contains(std::string(kHitAnyKey))) << screen.Dump();
    if (!c.shown.empty()) {
      EXPECT_TRUE(screen.Contains(c.shown)) << screen.Dump();
    }
    ScreenSnapshot backgrounds = screen;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        backgrounds.At(row, column).background = c.background;
      }
    }
    EXPECT_EQ(Differences(backgrounds, screen), "") << screen.Dump();
  }
}

TEST(RedirectedInputTest, AFailedEntryReportsBelowTheTypedText) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  folder.Write("keys", "\r\r\rab");
  SessionOptions options = SetupSession(folder);
  options.standard_input_file = folder.File("keys");
  PtySession run(options);
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(1)));
  const ScreenSnapshot screen = run.Screen();
  // "ab" typed over "FL 34208"; the report line below it replaces row 13.
  EXPECT_EQ(screen.TextAt(SettingRow(4), kValueColumn, 8), "ab 34208") << screen.Dump();
  const std::string report =
      WordsOf(Failure::InputPastEndOfFile) + " in module DRN3SET  at address ";
  EXPECT_EQ(screen.TextAt(13, 1, static_cast<int>(report.size())), report) << screen.Dump();
}

// The program's environment with the library that fails one read of standard input.
std::vector<std::string> FailingReadEnvironment(int read, int error) {
  const char* directory = std::getenv("DORNAKE_BINARY_DIR");
  std::vector<std::string> environment = TerminalEnvironment();
  environment.push_back("LD_PRELOAD=" + std::string(directory != nullptr ? directory : ".") +
                        "/e2e/libe2e_fail_read.so");
  environment.push_back("DORNAKE_TEST_READ_FAULT=" + std::to_string(read) + ":" +
                        std::to_string(error));
  // The sanitizers' runtime need not come first: the library replaces only read.
  environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return environment;
}

// A read error is no end of the input: the run ends with "Device I/O error", status 1,
// nothing saved. An error that the next try can get past is tried again.
TEST(RedirectedInputTest, AReadErrorIsADeviceIOErrorAndAPassingOneIsTriedAgain) {
  SettingTexts sarasota = kFixtureSettings;
  sarasota[2] = "Sarasota";
  // Entries 1 and 2 kept, 3 typed, 4 to 8 kept: 16 bytes, then "y" at the question
  // (read 17) and "n" at the manual's.
  const std::string keys = "\r\rSarasota\r\r\r\r\r\ryn";
  const std::string report = WordsOf(Failure::DeviceIoError) + " in module DRN3SET  at address ";
  struct Case {
    const char* name;
    int read;  // the read of standard input that fails; 0: standard input is a folder
    int error;
    ExitStatus status;
    SettingTexts saved;
  };
  const Case cases[] = {
      {"standard input a folder", 0, 0, ExitStatus::Exited(1), kFixtureSettings},
      {"EIO in an entry", 5, EIO, ExitStatus::Exited(1), kFixtureSettings},
      {"EIO at the question", 17, EIO, ExitStatus::Exited(1), kFixtureSettings},
      {"EINTR in an entry", 5, EINTR, ExitStatus::Exited(0), sarasota},
      {"EAGAIN at the question", 17, EAGAIN, ExitStatus::Exited(0), sarasota},
      {"ENOMEM at the question", 17, ENOMEM, ExitStatus::Exited(0), sarasota},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    folder.Write("keys", keys);
    SessionOptions options = SetupSession(folder);
    if (c.read == 0) {
      options.standard_input_file = folder.File("");
    } else {
      options.standard_input_file = folder.File("keys");
      options.environment = FailingReadEnvironment(c.read, c.error);
    }
    PtySession run(options);
    ASSERT_TRUE(ProgramEndsWith(run, c.status));
    const ScreenSnapshot screen = run.Screen();
    EXPECT_EQ(screen.Contains(report), c.status.code == 1) << screen.Dump();
    EXPECT_FALSE(screen.Contains(std::string(kHitAnyKey))) << screen.Dump();
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(c.saved));
    EXPECT_EQ(testing::SettingsDifference(run.InitialSettings(), run.Settings()), "");
  }
}

}  // namespace
}  // namespace dornake::e2e
