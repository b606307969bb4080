/*
 * Checks how the command interpreter is chosen, given its arguments, started and waited for, first
 * on plain values, then with a fake runner, then with real child processes and whole setup runs.
 * The fake runner and its host share one flag, which shows whether a start happened while the
 * terminal was handed over. A pseudo-terminal host swaps the standard descriptors around a real
 * child, so the child's own record can be compared with the terminal it was given. The run tests
 * answer the whole dialogue by script and read the result from the saved file and the recorded
 * screens.
 */
#include "setup/interpreter/manual_print.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "console/model/program_end.h"
#include "console/testing/failure_words.h"
#include "console/testing/scripted_host.h"
#include "setup/file/file_system.h"
#include "setup/flow/setup_flow.h"
#include "setup/flow/setup_form.h"
#include "testing/pseudo_terminal.h"
#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake {
namespace {

using testing::BinaryDirectory;
using testing::PseudoTerminal;
using testing::ReadFileBytes;
using testing::RowText;
using testing::ScriptedHost;
using testing::TempDirectory;
using testing::TextAt;
using testing::WordsOf;
using EventKind = ScriptedHost::EventKind;
namespace fs = std::filesystem;

// What the argument text "/C COPY DORNAKE2.DOC LPT1:" becomes once split at blanks. The program
// file is not among the words, so each use puts it in front.
const std::vector<std::string> kManualWords = {"/C", "COPY", "DORNAKE2.DOC", "LPT1:"};

TEST(InterpreterProgram, IsTheFirstComspecEntryElseTheStandInBesideTheProgram) {
  const struct {
    std::vector<std::string> environment;
    std::string program_directory;
    std::string program;
  } cases[] = {
      {{"COMSPEC=/bin/interp"}, "/opt/dornake", "/bin/interp"},
      {{"HOME=/root", "COMSPEC=/a", "COMSPEC=/b"}, "/opt/dornake", "/a"},
      {{"COMSPEC=relative/interp x"}, "/opt/dornake", "relative/interp x"},
      {{"COMSPEC="}, "/opt/dornake", ""},
      // only the exact upper-case name at the very start counts
      {{"comspec=/lower", "XCOMSPEC=/x", " COMSPEC=/blank", "COMSPEC"},
       "/opt/dornake",
       "/opt/dornake/dornake-command"},
      {{}, "/opt/dornake/", "/opt/dornake/dornake-command"},
      {{}, "/", "/dornake-command"},
      // never the stand-in from a folder relative to the working folder
      {{}, ".", ""},
      {{}, "bin", ""},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    // The directory string turns into a DirectoryWhenAsked through its converting constructor, so
    // these cases carry a ready path and run no lookup function.
    const InterpreterContext context{RealProcessRunner(), c.environment, c.program_directory};
    EXPECT_EQ(InterpreterProgram(context), c.program)
        << (c.environment.empty() ? "" : c.environment[0]) << " in " << c.program_directory;
  }
}

// Where the program is installed is looked up only when the stand-in is wanted, and once.
int directory_lookups = 0;
std::string FoundDirectory() {
  // The count is the only trace of a lookup, since the path returned is the same each time.
  ++directory_lookups;
  return "/opt/found";
}

TEST(InterpreterProgram, LooksUpTheProgramsDirectoryOnlyWhenTheStandInIsWanted) {
  // The counter is a global that outlives a test, so it starts from zero here and does not depend
  // on what ran before.
  directory_lookups = 0;
  const InterpreterContext named{
      RealProcessRunner(), {"COMSPEC=/bin/interp"}, DirectoryWhenAsked(FoundDirectory)};
  EXPECT_EQ(InterpreterProgram(named), "/bin/interp");
  EXPECT_EQ(directory_lookups, 0);

  // Building the context must not call the function. The first Get() swaps the function pointer
  // for null and keeps the path, so the second InterpreterProgram call reads the kept path and the
  // count stays at 1.
  const InterpreterContext stand_in{RealProcessRunner(), {}, DirectoryWhenAsked(FoundDirectory)};
  EXPECT_EQ(directory_lookups, 0);
  EXPECT_EQ(InterpreterProgram(stand_in), "/opt/found/dornake-command");
  EXPECT_EQ(InterpreterProgram(stand_in), "/opt/found/dornake-command");
  EXPECT_EQ(directory_lookups, 1);
}

// Tabs split words as spaces do, and runs of blanks, also at either end, make no empty words. A
// text that is empty or all blanks leaves the program file as the only argument.
TEST(InterpreterArguments, AreTheProgramThenTheWordsOfTheArgumentText) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"/C COPY DORNAKE2.DOC LPT1:", kManualWords},
      {"  /C\tCOPY   A  ", {"/C", "COPY", "A"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected{"/bin/i"};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(InterpreterArguments("/bin/i", c.text), expected) << '"' << c.text << '"';
  }
}

// Records what it is asked to start, and whether the terminal was handed over then.
class RecordingRunner : public ProcessRunner {
 public:
  void HandInterruptsToChild() override {}
  void TakeInterruptsBack() override {}
  // Starts no process: it copies what it was given, so the test can look at it after the call, and
  // returns start_error, where 0 means started and anything else is taken as an errno value.
  int Start(const std::string& program_file, const std::vector<std::string>& argument_list,
            const std::vector<std::string>& environment_list, int& child) override {
    program = program_file;
    arguments = argument_list;
    environment = environment_list;
    // Copied at the moment of the start, because the host clears inside_hand_over again before the
    // test can look.
    started_inside_hand_over = inside_hand_over;
    child = 7;
    return start_error;
  }
  int Wait(int) override { return 0; }

  bool inside_hand_over = false;
  int start_error = 0;
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  bool started_inside_hand_over = false;
};

// A scripted host that tells the runner when the terminal is handed over.
class HandOverHost : public ScriptedHost {
 public:
  // Only a reference is kept, so the runner has to outlive the host; the tests declare the runner
  // first for that reason.
  explicit HandOverHost(RecordingRunner& runner) : runner_(runner) {}
  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override {
    // The flag is up exactly while the base class runs the child function, so a start made before
    // or after the hand-over would be recorded as false.
    runner_.inside_hand_over = true;
    std::optional<Position> after = ScriptedHost::RunWithTerminalRestored(screen, child);
    runner_.inside_hand_over = false;
    return after;
  }

 private:
  RecordingRunner& runner_;
};

// The console as the manual offer leaves it: the prompt on row 20, the cursor at row 21.
void AtManualOffer(Console& console) {
  // The colour is set before Clear, which fills the screen with the current colours. "TOP ROW" is
  // a marker on row 1 that disappears if the screen scrolls, and WriteLine on row 20 leaves the
  // cursor at row 21, column 1.
  console.SetColour(FormColours.dialogue.foreground, FormColours.dialogue.background);
  console.Clear();
  console.Locate(1, 1);
  console.Write("TOP ROW");
  console.Locate(PromptRow, ManualPrompt.column);
  console.WriteLine(ManualPrompt.text);
}

TEST(PrintManual, StartsTheInterpreterWithTheManualCommandWhileTheTerminalIsHandedOver) {
  RecordingRunner runner;
  HandOverHost host(runner);
  Console console(host);
  AtManualOffer(console);
  // COMSPEC stands between two other entries, to show that the child gets the whole list,
  // unchanged and in order, and not just the entry that named the interpreter.
  const std::vector<std::string> environment{"PATH=/bin", "COMSPEC=/bin/interp", "TERM=xterm"};
  PrintManual(console, {runner, environment, "/opt/dornake"});

  EXPECT_TRUE(runner.started_inside_hand_over);
  EXPECT_EQ(runner.program, "/bin/interp");
  std::vector<std::string> expected{"/bin/interp"};
  expected.insert(expected.end(), kManualWords.begin(), kManualWords.end());
  EXPECT_EQ(runner.arguments, expected);
  EXPECT_EQ(runner.environment, environment);

  ASSERT_EQ(host.EventCount(EventKind::Child), 1);
  for (const auto& event : host.events) {
    if (event.kind != EventKind::Child) continue;
    EXPECT_EQ(event.screen.cursor_shape, CursorShape::Underline);
    EXPECT_EQ(event.screen.cursor_row, 21);
    EXPECT_EQ(event.screen.cursor_column, 1);
  }
}

// With no position reported, the cursor stays at 21,1 where the prompt left it. Rows up to 24 are
// taken as reported, even column 80. Row 25 makes the screen scroll by one and puts the cursor at
// 24,1, whatever the column was: 25,44 ends there too.
TEST(PrintManual, TakesTheCursorFromWhereTheInterpreterLeftIt) {
  const struct {
    std::optional<Position> after;
    Position cursor;
    bool scrolled;
  } cases[] = {
      {std::nullopt, {21, 1}, false},      {Position{22, 7}, {22, 7}, false},
      {Position{24, 80}, {24, 80}, false}, {Position{25, 1}, {24, 1}, true},
      {Position{25, 44}, {24, 1}, true},
  };
  for (const auto& c : cases) {
    RecordingRunner runner;
    HandOverHost host(runner);
    host.position_after_child = c.after;
    Console console(host);
    AtManualOffer(console);
    PrintManual(console, {runner, {"COMSPEC=/bin/interp"}, "/opt/dornake"});
    const std::string where =
        c.after ? std::to_string(c.after->row) + "," + std::to_string(c.after->column) : "none";
    EXPECT_EQ((Position{console.Row(), console.Column()}), c.cursor) << where;
    // A line end on row 25 moves rows 1 to 24 up by one.
    EXPECT_EQ(TextAt(console.screen(), 1, 1, 7), c.scrolled ? "       " : "TOP ROW") << where;
    // The prompt was written on row 20, so one scroll must leave it on row 19; together with the
    // marker this shows that the screen moved by exactly one row.
    EXPECT_EQ(TextAt(console.screen(), c.scrolled ? 19 : 20, ManualPrompt.column, 5), "PRINT")
        << where;
  }
}

// A shortage of memory or processes (ENOMEM, EAGAIN) is reported as OutOfMemory, and a file that
// is missing or cannot be run as IllegalFunctionCall. The order of the cases matters, as the sites
// are compared by index below.
TEST(PrintManual, AnInterpreterThatCannotBeStartedEndsTheRun) {
  const struct {
    int error;
    Failure failure;
  } cases[] = {
      {ENOMEM, Failure::OutOfMemory},          {EAGAIN, Failure::OutOfMemory},
      {ENOENT, Failure::IllegalFunctionCall},  {EACCES, Failure::IllegalFunctionCall},
      {ENOEXEC, Failure::IllegalFunctionCall},
  };
  std::vector<FailureSite> sites;
  for (const auto& c : cases) {
    RecordingRunner runner;
    runner.start_error = c.error;
    HandOverHost host(runner);
    Console console(host);
    AtManualOffer(console);
    try {
      PrintManual(console, {runner, {"COMSPEC=/bin/interp"}, "/opt/dornake"});
      // PrintManual has to leave by throwing RunEnd. A normal return would otherwise pass
      // unnoticed, since the checks stand in the catch block.
      ADD_FAILURE() << "returned after errno " << c.error;
    } catch (const RunEnd& end) {
      EXPECT_EQ(end.kind, RunEnd::Kind::Failure) << "errno " << c.error;
      EXPECT_EQ(end.failure, static_cast<int>(c.failure)) << "errno " << c.error;
      // Only the high byte of the segment is compared, so any value from 0x1200 to 0x12FF passes
      // and the low byte is free to differ between sites.
      EXPECT_EQ(end.site.segment & 0xFF00, 0x1200) << "errno " << c.error;
      sites.push_back(end.site);
    }
  }
  // An assertion and not an expectation: if a case did not throw, the list would be short and the
  // indexing below would run past its end or compare the wrong cases.
  ASSERT_EQ(sites.size(), 5u);
  EXPECT_EQ(sites[0], sites[1]);
  EXPECT_EQ(sites[2], sites[3]);
  EXPECT_NE(sites[0], sites[2]) << "the two failures share a site";
}

// A pseudo-terminal that stands for the user's terminal: raw while the program has it,
// put back in its own mode and made the standard input, output and error while a child
// runs, as the terminal host does.
class PtyHost : public ScriptedHost {
 public:
  PtyHost() {
    // The mode found is kept before raw mode is set, since cfmakeraw switches off line editing,
    // echo and signal keys, and the child must see them on again.
    tcgetattr(slave_, &found_);
    termios raw = found_;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  const std::string& SlaveName() const { return terminal_.SlaveName(); }

  std::optional<Position> RunWithTerminalRestored(const Screen& screen,
                                                  const std::function<void()>& child) override {
    termios raw{};
    tcgetattr(slave_, &raw);
    tcsetattr(slave_, TCSANOW, &found_);
    // Text still buffered by stdio would go to the pseudo-terminal if it were flushed after
    // descriptors 1 and 2 are redirected, so it is written out first.
    std::fflush(stdout);
    std::fflush(stderr);
    // Duplicates keep the test's own input, output and error open while dup2 replaces descriptors
    // 0 to 2. Afterwards they are copied back and closed, so that repeated runs do not use up
    // descriptors.
    const int saved[3] = {dup(0), dup(1), dup(2)};
    for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
    std::optional<Position> after = ScriptedHost::RunWithTerminalRestored(screen, child);
    for (int fd = 0; fd < 3; ++fd) {
      dup2(saved[fd], fd);
      close(saved[fd]);
    }
    tcsetattr(slave_, TCSANOW, &raw);
    return after;
  }

  // What the children wrote on the terminal, once it holds `text` or the time is up.
  std::string ShownOnceItHolds(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The text may arrive in pieces or not at all. Each poll waits at most 100 milliseconds so
    // that the deadline is looked at again, and after ten seconds whatever has come is returned,
    // which makes the caller's search fail instead of hanging the test.
    while (shown_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) shown_.append(buffer, static_cast<std::size_t>(got));
    }
    return shown_;
  }

 private:
  // Must stay above master_ and slave_, whose initializers read it: members are initialized in the
  // order of their declaration.
  PseudoTerminal terminal_;
  const int master_ = terminal_.master();
  const int slave_ = terminal_.slave();
  termios found_{};
  std::string shown_;
};

class InterpreterRun : public ::testing::Test {
 protected:
  // The old folder is noted in the initializer list, before the body moves into the scratch
  // folder. The destructor's body moves back before work_ is destroyed, so the process is not left
  // standing in that folder.
  InterpreterRun() : old_folder_(fs::current_path()) { fs::current_path(work_.path()); }
  ~InterpreterRun() override { fs::current_path(old_folder_); }

  TempDirectory work_;
  fs::path old_folder_;
  fs::path recorder_ = BinaryDirectory() / "testing" / "dornake-recorder";
};

TEST_F(InterpreterRun, TheComspecProgramRunsOnTheHandedBackTerminalInTheWorkingFolder) {
  PtyHost host;
  Console console(host);
  AtManualOffer(console);
  const fs::path record = work_.path() / "record";
  // COMSPEC names the interpreter, so the directory "/nowhere" is not used. The exit status 3
  // asked for here must not matter: PrintManual has to return normally all the same.
  PrintManual(console, {RealProcessRunner(),
                        {"COMSPEC=" + recorder_.string(), "DORNAKE_RECORD=" + record.string(),
                         "DORNAKE_SAY=interpreter was here\n", "DORNAKE_EXIT=3"},
                        "/nowhere"});

  // The record lists arguments, environment, folder, signal state and terminal in that order. The
  // empty line after DORNAKE_SAY comes from the line end inside its value, and canonical, echo and
  // signals at 1 show that raw mode was undone for the child.
  const std::string expected =
      "arg:" + recorder_.string() + "\narg:/C\narg:COPY\narg:DORNAKE2.DOC\narg:LPT1:\n" +
      "env:COMSPEC=" + recorder_.string() + "\nenv:DORNAKE_RECORD=" + record.string() +
      "\nenv:DORNAKE_SAY=interpreter was here\n\nenv:DORNAKE_EXIT=3\n" +
      "cwd:" + fs::canonical(work_.path()).string() + "\n" +
      "sigint:default\nsigquit:default\nsigchld-blocked:0\n" + "stdin:" + host.SlaveName() +
      "\nstdout:" + host.SlaveName() + "\nstderr:" + host.SlaveName() + "\n" +
      "canonical:1\necho:1\nsignals:1\nsigxfsz:default\n";
  EXPECT_EQ(ReadFileBytes(record), expected);
  EXPECT_NE(host.ShownOnceItHolds("interpreter was here").find("interpreter was here"),
            std::string::npos);
}

TEST_F(InterpreterRun, TheStandInPrintsTheManualThroughTheSpoolerOnThePath) {
  const std::string manual = "DORNAKE MANUAL\r\nPage 1\r\n";
  work_.Write("DORNAKE2.DOC", manual, testing::kOwnerReadWrite);
  TempDirectory spool;
  // A shell script takes the place of lp and saves its arguments and the contents of the file
  // named first. It calls /bin/cat by its full path because the PATH given to the run holds only
  // this folder.
  spool.Write("lp",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (spool.path() / "args").string() +
                  "'\n/bin/cat \"$1\" > '" + (spool.path() / "input").string() + "'\n",
              fs::perms::owner_all);

  PtyHost host;
  Console console(host);
  AtManualOffer(console);
  PrintManual(console,
              {RealProcessRunner(), {"PATH=" + spool.path().string()}, BinaryDirectory().string()});

  EXPECT_EQ(ReadFileBytes(spool.path() / "args"), "DORNAKE2.DOC\n");
  EXPECT_EQ(ReadFileBytes(spool.path() / "input"), manual);
  EXPECT_NE(host.ShownOnceItHolds("sent to the printer").find("DORNAKE2.DOC sent to the printer"),
            std::string::npos);
}

const char kConfiguration[] =
    "Acme\r\n1 Main St\r\nTown\r\nFL 34208\r\n555\r\n1001\r\n.07\r\nAcme\r\n";

// A whole run that answers the manual offer with Y, with `environment` as the program's.
class RunThatPrints : public InterpreterRun {
 protected:
  struct SetupRun {
    ScriptedHost host;
    Console console{host};
    int status = -1;
  };

  void Start(SetupRun& run, std::vector<std::string> environment, std::string program_directory) {
    std::ofstream(work_.path() / "DORNAKE.CFG", std::ios::binary) << kConfiguration;
    // Only setting 1 is replaced; the empty entries keep the others. The first Y confirms the
    // settings, the second accepts the manual offer, and the k answers the wait for a key when the
    // run ends in a failure.
    run.host.Type("Globex\r");
    for (int n = 2; n <= kSettingCount; ++n) run.host.Type("\r");
    run.host.Type("YY");
    run.host.TypeWhenWaited("k");
    SetupSystem system{RealFileSystem(),
                       {RealProcessRunner(), std::move(environment), std::move(program_directory)}};
    run.status = RunSetup(run.console, system);
  }

  // The screen while "Hit any key to return to system" waits for its key.
  static const Screen& AtLastKeyRead(const SetupRun& run) {
    // Falls back to the current screen if no key was read. The pointer leads into the run, so the
    // reference is good only as long as the run lives and its events are not added to.
    const Screen* last = &run.console.screen();
    for (const auto& event : run.host.events) {
      if (event.kind == EventKind::KeyRead) last = &event.screen;
    }
    return *last;
  }
};

TEST_F(RunThatPrints, AMissingInterpreterIsReportedAfterTheSettingsWereSaved) {
  const struct {
    std::vector<std::string> environment;
    std::string program_directory;
  } cases[] = {
      {{"COMSPEC=" + (work_.path() / "missing").string()}, BinaryDirectory().string()},
      {{"COMSPEC="}, BinaryDirectory().string()},
      // no COMSPEC, and the stand-in is not beside the program
      {{}, (work_.path() / "nowhere").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? c.program_directory : c.environment[0]);
    SetupRun run;
    Start(run, c.environment, c.program_directory);
    EXPECT_EQ(ReadFileBytes(work_.path() / "DORNAKE.CFG").substr(0, 8), "Globex\r\n");
    const Screen& screen = AtLastKeyRead(run);
    const std::string report =
        WordsOf(Failure::IllegalFunctionCall) + " in module DRN3SET  at address 1205";
    // The cursor stood at row 21 after the prompt; the report leaves that row blank and comes on
    // row 22, with the wait for a key two rows further down.
    EXPECT_EQ(TextAt(screen, 22, 1, static_cast<int>(report.size())), report);
    EXPECT_EQ(TextAt(screen, 24, 1, 31), "Hit any key to return to system");
    // The terminal is handed over once even when no program could be named, so the failure arises
    // inside the hand-over.
    EXPECT_EQ(run.host.EventCount(EventKind::Child), 1);
  }
}

TEST_F(RunThatPrints, AStandInPlantedInTheWorkingFolderIsNeverRun) {
  const fs::path planted = work_.path() / "planted-ran";
  work_.Write("dornake-command", "#!/bin/sh\n: > '" + planted.string() + "'\n",
              fs::perms::owner_all);
  SetupRun run;
  // The directory "." is relative, so InterpreterProgram gives an empty name although an
  // executable of the right name lies in the working folder. Its script would create the file
  // looked for below.
  Start(run, {}, ".");
  EXPECT_FALSE(fs::exists(planted));
  const std::string words = WordsOf(Failure::IllegalFunctionCall);
  EXPECT_EQ(TextAt(AtLastKeyRead(run), 22, 1, static_cast<int>(words.size())), words);
}

TEST_F(RunThatPrints, AnInterpreterThatFailsIsNoFailureOfTheRun) {
  for (const std::string& comspec : {std::string("/bin/false"), recorder_.string()}) {
    // The recorder ends with status 100 without DORNAKE_RECORD.
    SetupRun run;
    Start(run, {"COMSPEC=" + comspec}, "/nowhere");
    EXPECT_EQ(run.status, kExitNormal) << comspec;
    EXPECT_EQ(run.host.EventCount(EventKind::Child), 1) << comspec;
    // A blank top row in the end colours shows that the run went on to its final clear, which a
    // run ended by a failure does not reach.
    EXPECT_EQ(RowText(run.console.screen(), 1), std::string(80, ' ')) << comspec;
    const ColourPair end_clear = run.console.screen().At(1, 1).colours;
    EXPECT_EQ(end_clear.foreground, FormColours.end_clear.foreground) << comspec;
    EXPECT_EQ(end_clear.background, FormColours.end_clear.background) << comspec;
  }
}

}  // namespace
}  // namespace dornake
