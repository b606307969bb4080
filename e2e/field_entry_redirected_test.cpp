// The built program with standard input redirected from a file and no terminal at all:
// the bytes are the keys, and the saved file shows what the entry lines made of them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/model/failure.h"
#include "console/testing/failure_words.h"
#include "e2e/testing/setup_run.h"
#include "process/process_strings.h"
#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake {
namespace {

using testing::WordsOf;

constexpr int kRunTimeoutMs = 20000;

struct ProgramEnd {
  std::optional<int> exit_status;  // none: killed at the time-out or by a signal
  std::string output;
};

// Runs the program in `folder` with `keys` as its standard input, in a new session so
// that no controlling terminal can be opened; files it writes may grow to `size_limit`.
ProgramEnd RunWithKeys(const testing::TempDirectory& folder, std::string_view keys,
                       rlim_t size_limit = RLIM_INFINITY) {
  testing::RunOptions options;
  options.input = folder.Write("keys.in", keys);
  options.own_session = true;
  options.file_size_limit = size_limit;
  options.output = folder.path() / "output";
  options.deadline = std::chrono::milliseconds(kRunTimeoutMs);
  const std::string binary = e2e::SetupProgram();
  const testing::ProgramRun run =
      testing::RunProgram(binary, {"dornake-setup"}, EnvironmentCopy(), folder.path(), options);
  if (!run.finished) ADD_FAILURE() << "the program did not end within " << kRunTimeoutMs << " ms";
  ProgramEnd end;
  if (run.exit_status >= 0) end.exit_status = run.exit_status;
  end.output = run.out;
  return end;
}

std::string ConfigOf(const std::vector<std::string>& settings) {
  std::string bytes;
  for (const std::string& setting : settings) bytes += setting + "\r\n";
  return bytes;
}

const std::vector<std::string> kLoaded = {
    "Old Company", "1 Main St", "Bradenton", "FL 34208", "555-0100", "1001", ".07", "R. Old",
};

class RedirectedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(e2e::SetupProgram().c_str(), X_OK), 0)
        << "the built program is missing: " << e2e::SetupProgram();
    folder_.Write("DORNAKE.CFG", ConfigOf(kLoaded));
  }

  ProgramEnd Run(std::string_view keys, rlim_t size_limit = RLIM_INFINITY) {
    return RunWithKeys(folder_, keys, size_limit);
  }
  std::string Saved() const { return testing::ReadFileBytes(folder_.path() / "DORNAKE.CFG"); }

  testing::TempDirectory folder_;
};

TEST_F(RedirectedInput, BytesAreTheKeysOfTheEntryLines) {
  using namespace std::string_literals;
  const std::string keys = "New Co\r"s +            // 1: typed over the old value
                           "\r"s +                  // 2: kept
                           "Tampaa\b\r"s +          // 3: Backspace
                           "junk\x1bGA 30301\r"s +  // 4: Esc erases the line
                           "555-01\x1a"
                           "99\r"s +  // 5: Ctrl-Z refused
                           "2\0"
                           "002\r"s +         // 6: byte 0 is no key
                           "\n.08\r"s +       // 7: byte 10 is ignored
                           "a,b\rPayee\r"s +  // 8: refused, typed again
                           "xN92"s +          // another cycle; 9 refused; change 2
                           "\"  2 Side St \"x\r\"2 Side St\"  \r"s +  // refused, then quoted
                           "YN"s;
  ASSERT_NE(keys.find('\0'), std::string::npos);
  const ProgramEnd end = Run(keys);
  EXPECT_EQ(end.exit_status, kExitNormal) << end.output;
  EXPECT_EQ(end.output, "");
  EXPECT_EQ(Saved(), ConfigOf({"New Co", "2 Side St", "Tampa", "GA 30301", "555-0199", "2002",
                               ".08", "Payee"}));
}

TEST_F(RedirectedInput, EndDuringAnEntryIsInputPastEndOfFile) {
  const ProgramEnd end = Run("New Co\rhalf a lin");
  EXPECT_EQ(end.exit_status, kExitFailure);
  const std::string report =
      "\r\n" + WordsOf(Failure::InputPastEndOfFile) + " in module DRN3SET  at address ";
  EXPECT_EQ(end.output.substr(0, report.size()), report) << end.output;
  EXPECT_EQ(end.output.substr(end.output.size() - 2), "\r\n") << end.output;
  EXPECT_EQ(Saved(), ConfigOf(kLoaded));
}

TEST_F(RedirectedInput, EndDuringAKeyIsTheNormalEnd) {
  const ProgramEnd end = Run("\r\r\r\r\r\r\r\r");
  EXPECT_EQ(end.exit_status, kExitNormal);
  EXPECT_EQ(end.output, "");
  EXPECT_EQ(Saved(), ConfigOf(kLoaded));
}

TEST_F(RedirectedInput, CtrlCBreaksAnEntry) {
  const ProgramEnd end =
      Run("New Co\rab\x03"
          "\r\r\r\r\r\rYN");
  EXPECT_EQ(end.exit_status, kExitBreak);
  EXPECT_EQ(end.output, "*Break*");
  EXPECT_EQ(Saved(), ConfigOf(kLoaded));
}

// ulimit -f with standard output a file: the save meets the limit as a full disk and the
// report is cut where the limit is, but the program is not killed by SIGXFSZ.
TEST_F(RedirectedInput, AFileSizeLimitFailsTheSaveAndCutsTheReportWithoutKillingTheRun) {
  const rlim_t limit = 12;
  const ProgramEnd end = Run("\r\r\r\r\r\r\r\rYN", limit);
  ASSERT_TRUE(end.exit_status.has_value()) << "ended by a signal";
  EXPECT_EQ(end.exit_status, kExitFailure);
  EXPECT_EQ(end.output,
            std::string("\r\n" + WordsOf(Failure::DiskFull) + " in module").substr(0, limit));
  EXPECT_EQ(Saved(), ConfigOf(kLoaded));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                          std::filesystem::directory_iterator()),
            3)
      << "DORNAKE.CFG, the keys and the output, and no other file";
}

TEST_F(RedirectedInput, AllEightKeptAreSavedAsLoaded) {
  const ProgramEnd end = Run("\r\r\r\r\r\r\r\rYN");
  EXPECT_EQ(end.exit_status, kExitNormal) << end.output;
  EXPECT_EQ(Saved(), ConfigOf(kLoaded));
}

}  // namespace
}  // namespace dornake
