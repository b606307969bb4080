/*
 * Runs short shell scripts through RunProgram and checks the ProgramRun that comes back: outputs,
 * exit status, input, session, size limit and deadline. These tests go through Shell, which fixes
 * the program and its environment, so each varies only the script, the folder and the RunOptions.
 * The last two tests check the helpers ReadFileBytes and PseudoTerminal on their own.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/pseudo_terminal.h"
#include "testing/temp_directory.h"

namespace dornake::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin"};

ProgramRun Shell(const std::string& script, const std::filesystem::path& directory,
                 const RunOptions& options = {}) {
  // The argument list starts with the program's own name, so "-c" is the first argument the shell
  // acts on.
  return RunProgram("/bin/sh", {"sh", "-c", script}, kEnvironment, directory, options);
}

TEST(RunProgramTest, CollectsBothOutputsAndTheStatusInTheFolderGiven) {
  const TempDirectory folder;
  const ProgramRun run = Shell("pwd; echo said >&2; exit 3", folder.path());
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 3);
  // With no PWD in kEnvironment the shell asks the system for its folder and gets a path free of
  // symbolic links, so the expected path is resolved too.
  EXPECT_EQ(run.out, std::filesystem::canonical(folder.path()).string() + "\n");
  EXPECT_EQ(run.err, "said\n");
}

TEST(RunProgramTest, TakesItsInputFromTheFileGivenOrElseNothing) {
  const TempDirectory folder;
  EXPECT_EQ(Shell("cat", folder.path()).out, "");
  RunOptions options;
  // The length is spelled out because a plain literal would end at the zero byte, after 4 of the 6
  // bytes.
  options.input = folder.Write("keys", std::string("ab\r\n\0z", 6));
  EXPECT_EQ(Shell("cat", folder.path(), options).out, std::string("ab\r\n\0z", 6));
}

// Field 6 of /proc/PID/stat is the session: a session's leader is the process whose
// number it is.
TEST(RunProgramTest, RunsInASessionOfItsOwnOnlyWhenAsked) {
  const TempDirectory folder;
  // $$ stands outside the single quotes, so the shell puts in its own number; $6 and $1 stand
  // inside and reach awk as field names. Awk is a child but reads the shell's entry.
  const std::string script = "awk '{ print ($6 == $1) ? \"leader\" : \"member\" }' /proc/$$/stat";
  EXPECT_EQ(Shell(script, folder.path()).out, "member\n");
  RunOptions options;
  options.own_session = true;
  EXPECT_EQ(Shell(script, folder.path(), options).out, "leader\n");
}

TEST(RunProgramTest, WritesBothOutputsToTheFileGivenWithinItsSizeLimit) {
  const TempDirectory folder;
  RunOptions options;
  options.output = folder.path() / "output";
  EXPECT_EQ(Shell("printf out; printf err >&2", folder.path(), options).out, "outerr");
  EXPECT_EQ(folder.Read("output"), "outerr");

  options.file_size_limit = 4;
  // The 10-byte write is cut to the 4 bytes that fit; trying to write the rest at the limit raises
  // SIGXFSZ.
  const ProgramRun cut = Shell("printf 0123456789", folder.path(), options);
  EXPECT_TRUE(cut.finished);
  EXPECT_EQ(cut.out, "0123");
  EXPECT_EQ(cut.exit_status, -1) << "the size limit's signal ends it";
}

TEST(RunProgramTest, KillsAProgramStillRunningAtTheDeadline) {
  const TempDirectory folder;
  RunOptions options;
  options.deadline = 200ms;
  for (const bool to_file : {false, true}) {
    if (to_file) options.output = folder.path() / "output";
    const auto start = std::chrono::steady_clock::now();
    // With exec, sleep takes over the shell's process, so the kill hits the sleeper itself and not
    // a parent that could leave it running.
    const ProgramRun run = Shell("exec sleep 60", folder.path(), options);
    EXPECT_FALSE(run.finished) << "output to a file: " << to_file;
    EXPECT_EQ(run.exit_status, -1);
    // Far above the 200ms deadline, to allow for a slow machine, yet well below the 60 seconds a
    // full sleep would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  }
}

TEST(ReadFileBytesTest, GivesEveryByteOrUnreadable) {
  const TempDirectory folder;
  const std::string bytes("\0\r\n\xff", 4);
  EXPECT_EQ(ReadFileBytes(folder.Write("file", bytes)), bytes);
  EXPECT_EQ(ReadFileBytes(folder.path() / "missing"), kUnreadable);
  EXPECT_EQ(folder.Read("missing"), kUnreadable);
}

TEST(PseudoTerminalTest, HasTheSizeAndSettingsAskedForAndCarriesBytes) {
  termios settings{};
  {
    const PseudoTerminal usual;
    ASSERT_EQ(tcgetattr(usual.slave(), &settings), 0);
    EXPECT_NE(settings.c_lflag & ICANON, 0u) << "the usual line mode";
  }
  // Starts from the settings just read and turns line mode off, so the ICANON check below shows
  // that the constructor applied what it was given.
  cfmakeraw(&settings);
  const PseudoTerminal terminal(30, 100, &settings);
  winsize size{};
  ASSERT_EQ(ioctl(terminal.slave(), TIOCGWINSZ, &size), 0);
  EXPECT_EQ(size.ws_row, 30);
  EXPECT_EQ(size.ws_col, 100);
  termios now{};
  ASSERT_EQ(tcgetattr(terminal.slave(), &now), 0);
  EXPECT_EQ(now.c_lflag & ICANON, 0u);
  EXPECT_EQ(ttyname(terminal.slave()), terminal.SlaveName());
  EXPECT_NE(fcntl(terminal.master(), F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(terminal.slave(), F_GETFD) & FD_CLOEXEC, 0);

  // No newline is needed because the terminal is raw; in line mode the read below would wait for
  // one.
  ASSERT_EQ(write(terminal.master(), "key", 3), 3);
  char got[8] = {};
  EXPECT_EQ(read(terminal.slave(), got, sizeof got), 3);
  EXPECT_STREQ(got, "key");
}

}  // namespace
}  // namespace dornake::testing
