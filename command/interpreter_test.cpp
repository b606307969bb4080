/*
 * Tests RunCommandLine in-process, with a fake system in place of the disk, the spooler and the
 * terminal, and string streams in place of the output. Each case builds a new fake, runs one line
 * and compares the status, both streams and the programs started. Checking all of them together
 * shows not only that a message appears but also that it goes to one stream alone and that nothing
 * was printed after a refusal.
 */
#include "command/interpreter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command/testing/fake_command_system.h"

namespace dornake::command {
namespace {

using testing::FakeCommandSystem;

// Builds the trace text that tells which command line of a table failed.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs one line and gives back what it wrote. The streams live only for this call, so a test that
// must look at the output during the run needs streams of its own.
Outcome RunLine(FakeCommandSystem& system, const std::vector<std::string>& words,
                std::vector<std::string> environment = {"PATH=/usr/bin:/bin"}) {
  std::ostringstream out;
  std::ostringstream err;
  // The braces fill CommandContext in the order of its members: environment, system, out, err.
  const int status = RunCommandLine(words, {std::move(environment), system, out, err});
  return {status, out.str(), err.str()};
}

// A folder with the manual, and lp installed.
void AddManualAndSpooler(FakeCommandSystem& system) {
  system.AddFile("DORNAKE2.DOC");
  system.AddFile("/usr/bin/lp", true);
}

TEST(RunCommandLine, PrintsTheManualWhateverTheCaseOfItsWords) {
  const std::vector<std::vector<std::string>> lines = {
      {"/C", "COPY", "DORNAKE2.DOC", "LPT1:"}, {"/c", "copy", "dornake2.doc", "lpt1:"},
      {"/C", "Copy", "Dornake2.Doc", "LPT1"},  {"/C", "COPY", "DORNAKE2.DOC", "PRN"},
      {"/C", "COPY", "DORNAKE2.DOC", "prn:"},
  };
  for (const auto& line : lines) {
    // A new fake for each line, so that the count of runs below belongs to this line only.
    FakeCommandSystem system;
    AddManualAndSpooler(system);
    const Outcome outcome = RunLine(system, line);
    SCOPED_TRACE(Joined(line));
    EXPECT_EQ(outcome.status, kCommandDone) << outcome.err;
    // This has to stop the test on failure, because the lines after it read the first run.
    ASSERT_EQ(system.runs.size(), 1u);
    EXPECT_EQ(system.runs[0].program, "/usr/bin/lp");
    // The file goes by the name it has in its folder.
    EXPECT_EQ(system.runs[0].arguments, (std::vector<std::string>{"lp", "DORNAKE2.DOC"}));
    // The spooler must get the environment the interpreter was given, unchanged.
    EXPECT_EQ(system.runs[0].environment, (std::vector<std::string>{"PATH=/usr/bin:/bin"}));
    // The report repeats the name as typed: the second line gives "dornake2.doc sent to the
    // printer" although the spooler got "DORNAKE2.DOC".
    EXPECT_EQ(outcome.out, line[2] + " sent to the printer\n");
    EXPECT_EQ(outcome.err, "");
  }
}

// Covers the refusals from the outside in: no /C, no command, an unknown command, a wrong number
// of operands, a wrong device and last a file that cannot be printed. The first kinds give status
// 2; only the two about the file itself give 1.
TEST(RunCommandLine, RefusesWhatItCannotCarryOut) {
  struct Case {
    std::vector<std::string> line;
    int status;
    std::string err;
  };
  // The double colon after LPT2 is right: one belongs to the device as typed, the other to the
  // message.
  const std::vector<Case> cases = {
      {{}, kCommandNotUnderstood, "dornake-command: usage: dornake-command /C COPY <file> LPT1:\n"},
      {{"COPY", "DORNAKE2.DOC", "LPT1:"},
       kCommandNotUnderstood,
       "dornake-command: usage: dornake-command /C COPY <file> LPT1:\n"},
      {{"/K", "COPY", "DORNAKE2.DOC", "LPT1:"},
       kCommandNotUnderstood,
       "dornake-command: usage: dornake-command /C COPY <file> LPT1:\n"},
      {{"/C"}, kCommandNotUnderstood, "dornake-command: /C needs a command to carry out\n"},
      {{"/C", "DEL", "DORNAKE2.DOC"},
       kCommandNotUnderstood,
       "dornake-command: DEL: not a command of this interpreter (it knows COPY)\n"},
      {{"/C", "COPY", "DORNAKE2.DOC"},
       kCommandNotUnderstood,
       "dornake-command: COPY takes a file and a printer: COPY <file> LPT1:\n"},
      {{"/C", "COPY", "DORNAKE2.DOC", "LPT1:", "PRN"},
       kCommandNotUnderstood,
       "dornake-command: COPY takes a file and a printer: COPY <file> LPT1:\n"},
      {{"/C", "COPY", "DORNAKE2.DOC", "COPY.DOC"},
       kCommandNotUnderstood,
       "dornake-command: COPY.DOC: COPY here copies only to the printer (LPT1: or PRN)\n"},
      {{"/C", "COPY", "DORNAKE2.DOC", "LPT2:"},
       kCommandNotUnderstood,
       "dornake-command: LPT2:: COPY here copies only to the printer (LPT1: or PRN)\n"},
      {{"/C", "COPY", "MISSING.DOC", "LPT1:"},
       kCommandFailed,
       "dornake-command: MISSING.DOC: no such file, nothing printed\n"},
      {{"/C", "COPY", "DOCS", "LPT1:"},
       kCommandFailed,
       "dornake-command: DOCS: not a file, nothing printed\n"},
  };
  for (const Case& c : cases) {
    FakeCommandSystem system;
    AddManualAndSpooler(system);
    // A folder with this name lets the last case reach "not a file" instead of "no such file".
    system.AddFolder("DOCS");
    const Outcome outcome = RunLine(system, c.line);
    SCOPED_TRACE(Joined(c.line));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    // The document and a spooler are both present, so only the refusal itself can keep the spooler
    // from starting.
    EXPECT_TRUE(system.runs.empty()) << "the spooler was started";
  }
}

// Each way a spooler can end has its own wording, and all of them lead to status 1. The commands
// are well formed, so none may be reported as not understood.
TEST(RunCommandLine, SaysHowTheSpoolerEnded) {
  struct Case {
    ProgramEnd end;
    int status;
    std::string err;
  };
  // The inner braces are start_error, exited, status and signal. {0, false, 0, 15} is a program
  // stopped by signal 15, and {0, false, 0, 0} is one whose end could not be learnt. In the last
  // case 13 is the error number whose text is "Permission denied".
  const std::vector<Case> cases = {
      {{0, true, 1, 0},
       kCommandFailed,
       "dornake-command: the printer did not take DORNAKE2.DOC (lp ended with status 1; is a "
       "printer set up?)\n"},
      {{0, false, 0, 15},
       kCommandFailed,
       "dornake-command: the printer did not take DORNAKE2.DOC (lp was stopped by signal 15; is "
       "a printer set up?)\n"},
      {{0, false, 0, 0},
       kCommandFailed,
       "dornake-command: the printer did not take DORNAKE2.DOC (the end of lp is not known; is a "
       "printer set up?)\n"},
      {{13, false, 0, 0},
       kCommandFailed,
       "dornake-command: cannot start /usr/bin/lp: Permission denied, DORNAKE2.DOC not "
       "printed\n"},
  };
  for (const Case& c : cases) {
    FakeCommandSystem system;
    AddManualAndSpooler(system);
    // Sets the end that the fake reports for the spooler, which otherwise counts as a success.
    system.next_end = c.end;
    const Outcome outcome = RunLine(system, {"/C", "COPY", "DORNAKE2.DOC", "LPT1:"});
    SCOPED_TRACE(c.err);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(RunCommandLine, WithoutASpoolerSaysSoAndStartsNothing) {
  FakeCommandSystem system;
  system.AddFile("DORNAKE2.DOC");
  system.AddFile("/opt/print/lp", true);  // not on the path
  const Outcome outcome =
      RunLine(system, {"/C", "COPY", "DORNAKE2.DOC", "LPT1:"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(outcome.status, kCommandFailed);
  EXPECT_EQ(outcome.err,
            "dornake-command: no print spooler (lp or lpr) on PATH, DORNAKE2.DOC not "
            "printed\n");
  EXPECT_TRUE(system.runs.empty());
}

TEST(RunCommandLine, AnswersHelpAndVersionOnStandardOutput) {
  for (const std::string option : {"--help", "--version"}) {
    FakeCommandSystem system;
    // Someone is at the terminal here, so the empty list of prompts below shows that an answer
    // does not wait for a key.
    system.at_terminal = true;
    const Outcome outcome = RunLine(system, {option});
    SCOPED_TRACE(option);
    EXPECT_EQ(outcome.status, kCommandDone);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(system.key_prompts.empty());
    if (option == "--version") {
      EXPECT_EQ(outcome.out, "dornake-command " DORNAKE_VERSION "\n");
    } else {
      // Only the first line and the reference to the manual page are fixed, so the text between
      // them can change freely.
      EXPECT_TRUE(outcome.out.starts_with("usage: dornake-command /C COPY <file> LPT1:\n"))
          << outcome.out;
      EXPECT_NE(outcome.out.find("dornake-command(1)"), std::string::npos) << outcome.out;
    }
  }
}

// A failed command at the terminal: its message on the terminal, then the prompt and a
// wait for a key; without a terminal the message goes to standard error and nothing waits.
TEST(RunCommandLine, WaitsForAKeyAfterAFailureAtTheTerminal) {
  const std::string no_file = "dornake-command: MISSING.DOC: no such file, nothing printed\n";
  const std::string no_command = "dornake-command: /C needs a command to carry out\n";
  const std::string usage = "dornake-command: usage: dornake-command /C COPY <file> LPT1:\n";
  const std::string printed = "DORNAKE2.DOC sent to the printer\n";
  struct Case {
    std::vector<std::string> line;
    bool at_terminal;
    int status;
    std::string out_at_wait;  // what the terminal shows when the key is awaited; "": no wait
    std::string out;
    std::string err;
  };
  // In the rows that wait, `out` is the message and one more line end, which is written after the
  // key. The prompt is not in it because it goes through the system call and not through the
  // stream.
  const std::vector<Case> cases = {
      {{"/C", "COPY", "MISSING.DOC", "LPT1:"}, true, kCommandFailed, no_file, no_file + "\n", ""},
      {{"/C"}, true, kCommandNotUnderstood, no_command, no_command + "\n", ""},
      {{"/C", "COPY", "MISSING.DOC", "LPT1:"}, false, kCommandFailed, "", "", no_file},
      // Success ends at once, at the terminal too.
      {{"/C", "COPY", "DORNAKE2.DOC", "LPT1:"}, true, kCommandDone, "", printed, ""},
      // Without /C there is no command: a mistake of whoever typed it, told at once.
      {{"COPY", "DORNAKE2.DOC", "LPT1:"}, true, kCommandNotUnderstood, "", "", usage},
  };
  for (const Case& c : cases) {
    FakeCommandSystem system;
    AddManualAndSpooler(system);
    system.at_terminal = c.at_terminal;
    // The streams are made here and not in RunLine, because the callback has to read `out` while
    // the command is still running.
    std::ostringstream out;
    std::ostringstream err;
    std::string out_at_wait;
    // Keeps what had been written at the moment of the wait, which proves that the message came
    // before it; the final text alone could not show that.
    system.on_key_wait = [&] { out_at_wait = out.str(); };
    const int status = RunCommandLine(c.line, {{"PATH=/usr/bin:/bin"}, system, out, err});
    SCOPED_TRACE(Joined(c.line) + (c.at_terminal ? " at the terminal" : " without a terminal"));
    EXPECT_EQ(status, c.status);
    // An empty `out_at_wait` stands for no wait, so no prompt is expected; otherwise there must be
    // exactly one.
    EXPECT_EQ(system.key_prompts, c.out_at_wait.empty()
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>{"Press any key to continue"});
    EXPECT_EQ(out_at_wait, c.out_at_wait);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace dornake::command
