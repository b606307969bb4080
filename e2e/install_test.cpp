// The program as a user installs it: `cmake --install` into a scratch prefix, then the
// installed dornake-setup run from there in a terminal, printing the manual through the
// stand-in interpreter installed beside it (no COMSPEC) to a fake `lp` first on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "process/process_strings.h"
#include "testing/run_program.h"

namespace dornake::e2e {
namespace {

namespace fs = std::filesystem;

// An unset variable comes back as an empty string, because a std::string must not be built from a
// null pointer. InstalledInto tests for that before any path is made from the result.
std::string BuildDirectory() {
  const char* directory = std::getenv("DORNAKE_BINARY_DIR");
  return directory == nullptr ? "" : directory;
}

// The cmake that configured the build, as its cache records it.
std::string CMakeOfBuild(const std::string& build) {
  std::ifstream cache(build + "/CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  // The first line that starts with the key wins, and the value is all that follows the equals
  // sign: CMAKE_COMMAND:INTERNAL=/opt/bin/cmake gives /opt/bin/cmake.
  for (std::string line; std::getline(cache, line);) {
    if (line.starts_with(key)) return line.substr(key.size());
  }
  // Also reached when the cache cannot be opened, since the first getline then fails and the loop
  // body never runs.
  return "/usr/bin/cmake";
}

::testing::AssertionResult InstalledInto(const fs::path& prefix) {
  const std::string build = BuildDirectory();
  if (build.empty()) return ::testing::AssertionFailure() << "DORNAKE_BINARY_DIR is not set";
  // The explicit prefix overrides the one the build was configured with, so the install goes into
  // the scratch directory and not into the system.
  const std::vector<std::string> command = {CMakeOfBuild(build), "--install", build, "--prefix",
                                            prefix.string()};
  const testing::ProgramRun run = testing::RunProgram(command[0], command, EnvironmentCopy(),
                                                      fs::current_path(), std::chrono::minutes(2));
  if (run.finished && run.exit_status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << command[0] << " --install " << build << " --prefix " << prefix.string() << " failed:\n"
         << run.out << run.err;
}

void WriteProgram(const fs::path& path, const std::string& script) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the script can be run.
  std::ofstream(path) << script;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

TEST(InstallTest, InstalledProgramPrintsTheManualThroughTheInstalledStandIn) {
  testing::TempDirectory prefix;
  ASSERT_TRUE(InstalledInto(prefix.path() / "usr"));
  const fs::path bin = prefix.path() / "usr" / "bin";
  const fs::path examples = prefix.path() / "usr" / "share" / "doc" / "dornake-setup" / "examples";

  testing::TempDirectory spooler;
  // The script writes its arguments one per line to one file and the bytes of the file named first
  // to another. An extra option ahead of the file name would therefore change both records.
  WriteProgram(spooler.path() / "lp",
               "#!/bin/sh\n"
               "printf '%s\\n' \"$@\" > \"$SPOOLER_RECORD.args\"\n"
               "cat -- \"$1\" > \"$SPOOLER_RECORD.data\"\n");
  const std::string record = spooler.File("record");

  testing::TempDirectory folder;
  const std::string settings = testing::ReadFileBytes(examples / "DORNAKE.CFG");
  const std::string manual = testing::ReadFileBytes(examples / "DORNAKE2.DOC");
  folder.Write("DORNAKE.CFG", settings);
  folder.Write("DORNAKE2.DOC", manual);

  SessionOptions options = SetupSession(folder);
  options.program = (bin / "dornake-setup").string();
  // Inherited entries go before the new PATH is added, as two PATH entries would leave it unclear
  // which one counts.
  std::erase_if(options.environment, [](const std::string& entry) {
    return entry.starts_with("PATH=") || entry.starts_with("COMSPEC=");
  });
  // The fake lp hides a real one by coming first, while the system directories still supply cat to
  // its script. The installed bin directory is not on this path.
  options.environment.push_back("PATH=" + spooler.path().string() + ":/usr/bin:/bin");
  options.environment.push_back("SPOOLER_RECORD=" + record);

  PtySession run(options);
  const std::string first_setting = settings.substr(0, settings.find("\r\n"));
  ASSERT_TRUE(ScreenReaches(run, TextAt(9, kValueColumn, first_setting) && EntryAwaited(1)));
  // Eight Enters, one for each setting: an empty entry keeps the loaded value, which is why the
  // saved file must equal the original byte for byte.
  run.Type("\r\r\r\r\r\r\r\r");
  ASSERT_TRUE(
      ScreenReaches(run, PromptAwaited(15, " SETUP COMPLETE......IS ALL CORRECT? (Y or N) ")));
  run.Type("Y");
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(25, "PRINT MANUAL TO LPT1: 1p (Y or N)         ")));
  run.Type("Y");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));

  // This stops the test before the record files are read, and shows the screen as it was left.
  ASSERT_TRUE(fs::exists(record + ".args")) << "the installed stand-in did not reach lp\n"
                                            << run.Screen().Dump();
  EXPECT_EQ(testing::ReadFileBytes(record + ".args"), "DORNAKE2.DOC\n");
  EXPECT_EQ(testing::ReadFileBytes(record + ".data"), manual);
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), settings);

  const ScreenSnapshot screen = run.Screen();
  // Rows and columns count from 1, and a row matches only if it is exactly 80 blanks.
  for (int row = 1; row <= screen.rows(); ++row) {
    EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << "row " << row << "\n" << screen.Dump();
  }
  EXPECT_EQ(screen.At(1, 1).background, kEndBackground) << screen.ColourRuns(1);
  EXPECT_EQ(screen.At(25, 80).background, kEndBackground) << screen.ColourRuns(25);
}

}  // namespace
}  // namespace dornake::e2e
