#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/model/failure.h"
#include "console/testing/failure_words.h"
#include "console/testing/scripted_host.h"
#include "setup/file/settings_file.h"
#include "setup/file/temporary_files.h"
#include "setup/flow/setup_flow.h"
#include "setup/flow/setup_form.h"
#include "setup/interpreter/process_runner.h"
#include "setup/testing/faulty_file_system.h"
#include "setup/testing/scratch_directory.h"

// Whole runs with a fault injected at each file call of the load or of the save in
// turn, with each error the system can give: the report on the screen has the words
// the failing operation gives, the run goes no further, DORNAKE.CFG holds the old
// content or the new, whole, no temporary file remains and no file stays open.
namespace dornake {
namespace {

using testing::FailureOf;
using testing::FaultyFileSystem;
using testing::ReadFileBytes;
using testing::ScratchDirectory;
using testing::ScriptedHost;
using testing::WordsOf;

const std::string kFile(SettingsFileName);
const std::string kOld =
    "Acme Tools\r\n12 Main St\r\nSarasota\r\nFL 34236\r\n555-0100\r\n1001\r\n.07\r\nAcme\r\n";
const Settings kNew{
    {"Acme Rentals", "12 Main St", "Sarasota", "FL 34236", "555-0100", "1001", ".07", "Acme"}};
// The keys of a run that changes setting 1, saves and declines the manual.
const std::string kKeys = "Acme Rentals\r" + std::string(7, '\r') + "yn";

struct NamedError {
  int error;
  const char* name;
};
// Every error the mapping gives a meaning of its own, one that is tried again, and one
// it does not know.
const NamedError kErrors[] = {
    {EINTR, "EINTR"},     {ENOENT, "ENOENT"},
    {ENOTDIR, "ENOTDIR"}, {EACCES, "EACCES"},
    {EPERM, "EPERM"},     {EISDIR, "EISDIR"},
    {EROFS, "EROFS"},     {ETXTBSY, "ETXTBSY"},
    {EBUSY, "EBUSY"},     {EAGAIN, "EAGAIN"},
    {EMFILE, "EMFILE"},   {ENFILE, "ENFILE"},
    {ENOMEM, "ENOMEM"},   {ENOSPC, "ENOSPC"},
    {EDQUOT, "EDQUOT"},   {EFBIG, "EFBIG"},
    {EIO, "EIO"},         {ENOMEDIUM, "ENOMEDIUM"},
    {ENXIO, "ENXIO"},     {EMEDIUMTYPE, "EMEDIUMTYPE"},
};

// Where the settings file lives in a scenario, and how the file system behaves.
struct Scenario {
  std::string name;
  void (*prepare)();
  std::size_t write_limit = 0;  // writes take at most this many bytes (0: all)
  std::size_t read_limit = 0;   // reads give at most this many bytes (0: all asked for)
};

void OldFile() {
  testing::WriteBytes(kFile, kOld);
}

void OldFileThroughALink() {
  ASSERT_EQ(::mkdir("data", 0755), 0);
  testing::WriteBytes("data/real.cfg", kOld);
  ASSERT_EQ(::symlink("data/real.cfg", kFile.c_str()), 0);
}

// A second name makes the save write the file in place.
void OldFileWithASecondName() {
  OldFile();
  ASSERT_EQ(::link(kFile.c_str(), "second.cfg"), 0);
}

const Scenario kSaves[] = {
    {"over the old file", OldFile},
    {"through a symbolic link", OldFileThroughALink},
    {"in writes of 16 bytes", OldFile, 16},
    {"in place", OldFileWithASecondName},
    {"in place in writes of 16 bytes", OldFileWithASecondName, 16},
};
const Scenario kLoads[] = {
    {"in one read", OldFile},
    {"in reads of 16 bytes", OldFile, 0, 16},
};

// The file system of a scenario, call number `call` failing with `error` (none: 0).
FaultyFileSystem FilesOf(const Scenario& scenario, std::size_t call = 0, int error = 0) {
  FaultyFileSystem files(RealFileSystem());
  files.LimitReads(scenario.read_limit);
  files.LimitWrites(scenario.write_limit);
  if (call != 0) files.FailCall(call, error);
  return files;
}

// Every name in the folder and the folders below, sorted: what a run must leave as it
// found it, a temporary file of the save included.
std::vector<std::string> Listing(const std::string& folder = ".") {
  std::vector<std::string> names;
  for (const std::string& name : testing::EntryNames(folder)) {
    const std::string path = folder == "." ? name : folder + "/" + name;
    names.push_back(path);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      const std::vector<std::string> inside = Listing(path);
      names.insert(names.end(), inside.begin(), inside.end());
    }
  }
  return names;
}

struct RunResult {
  int status = -1;
  std::optional<std::string> report;  // the words of the report line on the screen
  int report_row = 0;
  bool form_drawn = false;
  bool manual_offered = false;
  bool child_started = false;
};

// One whole run on the scripted keyboard, its file calls through `files`.
RunResult RunWith(FileSystem& files) {
  ScriptedHost host;
  host.Type(kKeys);
  host.TypeWhenWaited("x");  // for "Hit any key to return to system"
  Console console(host);
  SetupSystem system{files, {RealProcessRunner(), {"COMSPEC=/bin/true"}, "/"}};
  RunResult run;
  run.status = RunSetup(console, system);

  static const std::regex kReportLine(
      "(.*) in module DRN3SET  at address [0-9A-F]{4}:[0-9A-F]{4} *");
  const Screen& screen = console.screen();
  for (int row = 1; row <= kScreenRows && !run.report; ++row) {
    std::smatch words;
    const std::string text = testing::RowText(screen, row);
    if (std::regex_match(text, words, kReportLine)) {
      run.report = words[1].str();
      run.report_row = row;
    }
  }
  for (const ScriptedHost::Event& event : host.events) {
    const std::string prompt_row = testing::RowText(event.screen, PromptRow);
    run.form_drawn =
        run.form_drawn || testing::RowText(event.screen, 5).find(Banner) != std::string::npos;
    run.manual_offered =
        run.manual_offered || prompt_row.find(ManualPrompt.text) != std::string::npos;
    run.child_started = run.child_started || event.kind == ScriptedHost::EventKind::Child;
  }
  return run;
}

// The calls of a run without faults, and where its save begins.
struct Calls {
  std::vector<std::string> names;
  std::size_t save_begins = 0;  // the number of the save's first call
};

Calls CallsOf(const Scenario& scenario) {
  ScratchDirectory scratch;
  scenario.prepare();
  FaultyFileSystem files = FilesOf(scenario);
  const RunResult run = RunWith(files);
  EXPECT_EQ(run.status, kExitNormal) << scenario.name;
  EXPECT_EQ(ReadFileBytes(kFile), SavedBytes(kNew)) << scenario.name;
  Calls calls{files.calls(), 0};
  for (std::size_t i = 0; i < calls.names.size(); ++i) {
    if (calls.names[i] == "lstat") {
      calls.save_begins = i + 1;
      break;
    }
  }
  EXPECT_NE(calls.save_begins, 0u) << scenario.name << ": no save";
  return calls;
}

// What an operation by itself gives for a fault at its own call number `call`: the
// words the whole run must report.
std::optional<std::string> Alone(const Scenario& scenario, std::size_t call, int error,
                                 const std::function<void(FileSystem&)>& operation) {
  ScratchDirectory scratch;
  scenario.prepare();
  FaultyFileSystem files = FilesOf(scenario, call, error);
  return FailureOf([&] { operation(files); });
}

TEST(SettingsFaultsTest, AFaultAtAnyCallOfTheSaveIsReportedAndLeavesTheFileWhole) {
  int faults = 0;
  for (const Scenario& scenario : kSaves) {
    const Calls calls = CallsOf(scenario);
    for (std::size_t call = calls.save_begins; call <= calls.names.size(); ++call) {
      for (const NamedError& error : kErrors) {
        SCOPED_TRACE(scenario.name + ": " + error.name + " at call " + std::to_string(call) + " (" +
                     calls.names[call - 1] + ")");
        const std::optional<std::string> expected =
            Alone(scenario, call - calls.save_begins + 1, error.error,
                  [](FileSystem& files) { SaveSettings(kNew, files); });
        ScratchDirectory scratch;
        scenario.prepare();
        const std::vector<std::string> found = Listing();
        FaultyFileSystem files = FilesOf(scenario, call, error.error);
        const RunResult run = RunWith(files);
        ++faults;

        EXPECT_EQ(run.report, expected);
        EXPECT_EQ(run.status, expected ? kExitFailure : kExitNormal);
        EXPECT_EQ(run.manual_offered, !expected) << "the manual is offered only after a save";
        EXPECT_FALSE(run.child_started);
        EXPECT_EQ(ReadFileBytes(kFile), expected ? kOld : SavedBytes(kNew));
        // A name passed over (another seemed to hold it) stays for the next save to remove.
        for (const char* target : {"DORNAKE.CFG", "data/real.cfg"}) {
          RemoveLeftovers(RealFileSystem(), AT_FDCWD, target);
        }
        EXPECT_EQ(Listing(), found);
        if (found.size() > 1 && found[1] == "second.cfg") {
          EXPECT_EQ(ReadFileBytes("second.cfg"), ReadFileBytes(kFile)) << "the names parted";
        }
        EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
      }
    }
  }
  RecordProperty("faults", faults);
}

TEST(SettingsFaultsTest, AFaultAtAnyCallOfTheLoadIsReportedBeforeTheForm) {
  int faults = 0;
  for (const Scenario& scenario : kLoads) {
    const Calls calls = CallsOf(scenario);
    for (std::size_t call = 1; call < calls.save_begins; ++call) {
      for (const NamedError& error : kErrors) {
        SCOPED_TRACE(scenario.name + ": " + error.name + " at call " + std::to_string(call) + " (" +
                     calls.names[call - 1] + ")");
        const std::optional<std::string> expected =
            Alone(scenario, call, error.error, [](FileSystem& files) {
              Settings settings;
              LoadSettings(settings, files);
            });
        ScratchDirectory scratch;
        scenario.prepare();
        FaultyFileSystem files = FilesOf(scenario, call, error.error);
        const RunResult run = RunWith(files);
        ++faults;

        EXPECT_EQ(run.report, expected);
        EXPECT_EQ(run.status, expected ? kExitFailure : kExitNormal);
        if (expected) {
          // On the cleared screen: a line end from row 1, then the report.
          EXPECT_EQ(run.report_row, 2);
          EXPECT_FALSE(run.form_drawn) << "the form was drawn after a failed load";
        }
        EXPECT_EQ(ReadFileBytes(kFile), expected ? kOld : SavedBytes(kNew));
        EXPECT_EQ(Listing(), std::vector<std::string>{kFile});
        EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
      }
    }
  }
  RecordProperty("faults", faults);
}

// A save that fails and then cannot clean up after itself still reports the first
// failure, and the old file is untouched.
TEST(SettingsFaultsTest, AFaultWhileCleaningUpKeepsTheFirstFailure) {
  const Calls calls = CallsOf(kSaves[0]);
  std::size_t write = 0;
  for (std::size_t i = calls.save_begins; i <= calls.names.size() && write == 0; ++i) {
    if (calls.names[i - 1] == "write") write = i;
  }
  ASSERT_NE(write, 0u);
  struct Case {
    const char* name;
    std::vector<std::string> failing;  // the calls after the failed write that fail too
  };
  const Case cases[] = {
      {"close", {"close"}}, {"unlink", {"unlink"}}, {"close and unlink", {"close", "unlink"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The calls that follow a failed write, as made.
    std::vector<std::string> after;
    {
      ScratchDirectory scratch;
      OldFile();
      FaultyFileSystem files = FilesOf(kSaves[0], write, EIO);
      RunWith(files);
      after.assign(files.calls().begin() + static_cast<long>(write), files.calls().end());
    }
    ScratchDirectory scratch;
    OldFile();
    FaultyFileSystem files = FilesOf(kSaves[0], write, EIO);
    for (const std::string& name : c.failing) {
      const auto found = std::find(after.begin(), after.end(), name);
      ASSERT_NE(found, after.end()) << "no " << name << " after the failed write";
      files.FailCall(write + 1 + static_cast<std::size_t>(found - after.begin()), EROFS);
    }
    const RunResult run = RunWith(files);
    EXPECT_EQ(run.report, WordsOf(Failure::DeviceIoError));
    EXPECT_EQ(ReadFileBytes(kFile), kOld);
    EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
  }
}

// A limit on the size of files (ulimit -f) is met as a full disk, not as the end of
// the program by SIGXFSZ with the new content half written beside the old.
TEST(SettingsFaultsTest, AFileSizeLimitIsADiskFull) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{20}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ScratchDirectory scratch;
    OldFile();
    // The limit binds the whole process: the save runs in a child, whose exit status is
    // the number of the failure it ended with.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit size{};
      getrlimit(RLIMIT_FSIZE, &size);
      size.rlim_cur = limit;
      if (setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(255);
      try {
        SaveSettings(kNew, RealFileSystem());
      } catch (const RunEnd& end) {
        ::_exit(end.failure);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(FailureWords(WEXITSTATUS(status)), WordsOf(Failure::DiskFull));
    EXPECT_EQ(ReadFileBytes(kFile), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{kFile});
  }
}

}  // namespace
}  // namespace dornake
