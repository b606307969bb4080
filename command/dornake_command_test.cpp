// The stand-in interpreter as a program: run with a fake spooler first on PATH.
#include <gtest/gtest.h>

#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake::command {
namespace {

using dornake::testing::BinaryDirectory;
using dornake::testing::kOwnerReadWrite;
using dornake::testing::ProgramRun;
using dornake::testing::ReadFileBytes;
using dornake::testing::TempDirectory;

namespace fs = std::filesystem;

// The execute permission is needed because the interpreter accepts only a program it may run.
constexpr fs::perms kRunnable = fs::perms::owner_all;

// A spooler that records its operands and the file it was given, and ends with `status`.
std::string FakeSpooler(const fs::path& record, int status) {
  // The script writes its operands one per line to <record>.args and a copy of its first operand's
  // content to <record>.input. It calls cat by its full path because some tests put only the
  // spooler's folder on PATH. The echo line stands for a spooler's own output.
  return "#!/bin/sh\n"
         "printf '%s\\n' \"$@\" > '" +
         record.string() +
         ".args'\n"
         "/bin/cat \"$1\" > '" +
         record.string() +
         ".input'\n"
         "echo 'request id is fake-1 (1 file(s))'\n"
         "exit " +
         std::to_string(status) + "\n";
}

// Gives each test two folders: `work_`, where the interpreter runs and looks for the document, and
// `spool_`, which holds the fake spoolers and their records. Keeping them apart lets a test show
// which folder a program was taken from.
class StandInInterpreter : public ::testing::Test {
 protected:
  ProgramRun Run(const std::vector<std::string>& words, const std::string& path_variable) {
    // The interpreter is started by its path in the build folder, so the PATH under test affects
    // only its search for a spooler.
    std::vector<std::string> arguments{(BinaryDirectory() / "dornake-command").string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    // The environment holds just these two variables, so no spooler on the tester's own PATH can
    // be picked up.
    return dornake::testing::RunProgram(arguments[0], arguments,
                                        {"PATH=" + path_variable, "LANG=C"}, work_.path());
  }

  TempDirectory work_;
  TempDirectory spool_;
};

TEST_F(StandInInterpreter, HandsTheManualToLpFirstOnThePath) {
  // The carriage returns, the form feed and the closing 0x1A would show any text conversion on the
  // way to the spooler.
  const std::string manual = "DORNAKE MANUAL\r\n\x0c page two\r\n\x1a";
  // The file is in lower case and is asked for in upper case below, so this also covers the search
  // without case on a real disk.
  work_.Write("dornake2.doc", manual, kOwnerReadWrite);
  const fs::path record = spool_.path() / "lp";
  spool_.Write("bin/lp", FakeSpooler(record, 0), kRunnable);
  // An lpr that would work as well is installed, to show that lp is preferred and that only one of
  // them runs.
  spool_.Write("bin/lpr", FakeSpooler(spool_.path() / "lpr", 0), kRunnable);

  const ProgramRun run = Run({"/C", "COPY", "DORNAKE2.DOC", "LPT1:"},
                             (spool_.path() / "bin").string() + ":/usr/bin:/bin");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The spooler shares the interpreter's standard output and has ended before the interpreter
  // reports, hence this order of lines.
  EXPECT_EQ(run.out, "request id is fake-1 (1 file(s))\nDORNAKE2.DOC sent to the printer\n");
  EXPECT_EQ(run.err, "");
  // The spooler gets the name as spelt on disk, while the message above keeps the name as typed.
  EXPECT_EQ(ReadFileBytes(record.string() + ".args"), "dornake2.doc\n");
  EXPECT_EQ(ReadFileBytes(record.string() + ".input"), manual);
  EXPECT_FALSE(fs::exists(spool_.path() / "lpr.args")) << "lpr ran as well";
}

TEST_F(StandInInterpreter, TakesLprWithoutLp) {
  work_.Write("DORNAKE2.DOC", "manual", kOwnerReadWrite);
  const fs::path record = spool_.path() / "lpr";
  spool_.Write("bin/lpr", FakeSpooler(record, 0), kRunnable);

  // PATH is the fake folder alone; with /usr/bin on it, an lp installed on the machine would be
  // found first.
  const ProgramRun run =
      Run({"/C", "COPY", "DORNAKE2.DOC", "PRN"}, (spool_.path() / "bin").string());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(record.string() + ".args"), "DORNAKE2.DOC\n");
  EXPECT_EQ(ReadFileBytes(record.string() + ".input"), "manual");
}

// Each row breaks one link of the chain: no document, no spooler, or a spooler that ends with
// status 1. The messages are expected on standard error because the run has no terminal.
TEST_F(StandInInterpreter, SaysWhenTheFileOrTheSpoolerOrThePrinterIsMissing) {
  const struct {
    bool manual;
    bool spooler;
    int spooler_status;
    std::string err;
  } cases[] = {
      {false, true, 0, "dornake-command: DORNAKE2.DOC: no such file, nothing printed\n"},
      {true, false, 0,
       "dornake-command: no print spooler (lp or lpr) on PATH, DORNAKE2.DOC not printed\n"},
      {true, true, 1,
       "dornake-command: the printer did not take DORNAKE2.DOC (lp ended with status 1; is a "
       "printer set up?)\n"},
  };
  for (const auto& c : cases) {
    // New folders for each row keep a document, spooler or record of one row from changing the
    // next.
    TempDirectory work;
    TempDirectory spool;
    if (c.manual) work.Write("DORNAKE2.DOC", "manual", kOwnerReadWrite);
    const fs::path record = spool.path() / "lp";
    if (c.spooler) spool.Write("lp", FakeSpooler(record, c.spooler_status), kRunnable);

    const std::string program = (BinaryDirectory() / "dornake-command").string();
    const ProgramRun run =
        dornake::testing::RunProgram(program, {program, "/C", "COPY", "DORNAKE2.DOC", "LPT1:"},
                                     {"PATH=" + spool.path().string()}, work.path());
    SCOPED_TRACE(c.err);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.err);
    // A record exists only when the spooler was started, which takes both a document and a
    // spooler; the row with status 1 has one too.
    EXPECT_EQ(fs::exists(record.string() + ".args"), c.manual && c.spooler);
  }
}

// PATH here has an empty element and ".", which both conventionally mean the working folder, and
// an lp that can run lies there. The interpreter must pass over both, as it takes spoolers only
// from absolute folders.
TEST_F(StandInInterpreter, NeverRunsASpoolerFromTheWorkingFolder) {
  // The document is there, so the failure must come from the search for a spooler.
  work_.Write("DORNAKE2.DOC", "manual", kOwnerReadWrite);
  const fs::path record = work_.path() / "planted";
  work_.Write("lp", FakeSpooler(record, 0), kRunnable);

  const ProgramRun run = Run({"/C", "COPY", "DORNAKE2.DOC", "LPT1:"}, ":.");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_status, 1);
  // The missing record shows that the planted script did not run, which the exit status alone
  // would not.
  EXPECT_FALSE(fs::exists(record.string() + ".args"));
}

TEST_F(StandInInterpreter, AnswersVersionAndHelp) {
  const ProgramRun version = Run({"--version"}, "/usr/bin:/bin");
  ASSERT_TRUE(version.finished);
  EXPECT_EQ(version.exit_status, 0);
  // DORNAKE_VERSION is joined to the text by the preprocessor, so the test follows the version of
  // the build.
  EXPECT_EQ(version.out, "dornake-command " DORNAKE_VERSION "\n");
  const ProgramRun help = Run({"--help"}, "/usr/bin:/bin");
  ASSERT_TRUE(help.finished);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: dornake-command /C COPY <file> LPT1:\n")) << help.out;
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace dornake::command
