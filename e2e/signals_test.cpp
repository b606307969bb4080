#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/temp_directory.h"
#include "testing/terminal_settings.h"

// Signals sent to a running program, a terminal that changes its size, and one that goes
// away: the terminal is handed back as it was found, DORNAKE.CFG holds the old content
// or the new, whole, and nothing else is left in the folder.
namespace dornake::e2e {
namespace {

const std::string kFile = "DORNAKE.CFG";

struct NamedSignal {
  int number;
  const char* name;
};
constexpr NamedSignal kEndingSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}};

bool EndedBy(const std::optional<ExitStatus>& status, int signal) {
  return status == ExitStatus::Killed(signal) || status == ExitStatus::Exited(128 + signal);
}

// The program held inside the fsync(2) of its save (e2e/preload/hold_sync.cpp), with
// the new content written to a file beside the old one, until released.
class HeldSave {
 public:
  HeldSave() : fifo_(holds_.File("hold")) {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + fifo_);
  }
  ~HeldSave() { Release(); }
  HeldSave(const HeldSave&) = delete;
  HeldSave& operator=(const HeldSave&) = delete;

  std::vector<std::string> Environment() const {
    const char* directory = std::getenv("DORNAKE_BINARY_DIR");
    std::vector<std::string> environment = TerminalEnvironment();
    environment.push_back("LD_PRELOAD=" + std::string(directory != nullptr ? directory : ".") +
                          "/e2e/libe2e_hold_sync.so");
    environment.push_back("DORNAKE_TEST_HOLD_SYNC=" + fifo_);
    // The sanitizers' runtime need not come first: the library replaces only fsync.
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return environment;
  }

  // Waits until the program has come to the fsync of its save.
  ::testing::AssertionResult Reached() {
    std::future<int> opened = std::async(std::launch::async, [this] {
      return ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the program's side
    });
    if (opened.wait_for(kWaitTimeout) != std::future_status::ready) {
      const int stand_in = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int late = opened.get();
      if (late >= 0) ::close(late);
      if (stand_in >= 0) ::close(stand_in);
      return ::testing::AssertionFailure() << "the program did not come to the save's fsync";
    }
    writer_ = opened.get();
    if (writer_ < 0) return ::testing::AssertionFailure() << "cannot open " << fifo_;
    return ::testing::AssertionSuccess();
  }

  // The save goes on.
  void Release() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

 private:
  testing::TempDirectory holds_;
  std::string fifo_;
  int writer_ = -1;
};

class SignalsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SIGQUIT would otherwise leave a core file in the working folder.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
  }

  // A run in a folder of its own, with the fixture as its file, on a terminal whose
  // settings no program would set by itself.
  SessionOptions Options(const testing::TempDirectory& folder) const {
    folder.Write(kFile, old_);
    SessionOptions options = SetupSession(folder);
    options.initial_settings = testing::UnusualSettings();
    return options;
  }

  // The terminal as it was found, the file old or new and whole, no other file.
  void ExpectHandedBackAndWhole(PtySession& run, const testing::TempDirectory& folder,
                                const std::optional<std::string>& only = {}) {
    EXPECT_EQ(testing::SettingsDifference(run.InitialSettings(), run.Settings()), "");
    const std::string content = folder.Read(kFile);
    if (only) {
      EXPECT_EQ(content, *only);
    } else {
      EXPECT_TRUE(content == old_ || content == new_) << ::testing::PrintToString(content);
    }
    EXPECT_EQ(testing::EntryNames(folder.path()), std::vector<std::string>{kFile});
  }

  const std::string old_ = TestData("DORNAKE.CFG");
  const std::string new_ = [] {
    SettingTexts changed = kFixtureSettings;
    changed[0] = "Acme Rentals";
    return ConfigBytes(changed);
  }();
};

// Brings a run to where the signal is sent.
void ToTheForm(PtySession& run) {
  run.Type(std::string(8, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
}

void IntoAnEntry(PtySession& run) {
  run.Type("\rAcme");
  ASSERT_TRUE(ScreenReaches(run, TextAt(SettingRow(2), kValueColumn, "Acme") &&
                                     CursorAt(SettingRow(2), kValueColumn + 4)));
}

TEST_F(SignalsTest, ASignalAtTheFormOrInAnEntryHandsTheTerminalBackAndLeavesTheFile) {
  struct Place {
    const char* name;
    void (*reach)(PtySession&);
  };
  for (const Place& place : {Place{"at the form", ToTheForm}, Place{"in an entry", IntoAnEntry}}) {
    for (const NamedSignal& signal : kEndingSignals) {
      SCOPED_TRACE(std::string(signal.name) + " " + place.name);
      testing::TempDirectory folder;
      PtySession run(Options(folder));
      ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
      place.reach(run);
      run.Signal(signal.number);
      const std::optional<ExitStatus> status = run.WaitExit(kWaitTimeout);
      EXPECT_TRUE(EndedBy(status, signal.number)) << (status ? status->Describe() : "still runs");
      ExpectHandedBackAndWhole(run, folder, old_);
    }
  }
}

TEST_F(SignalsTest, ASignalDuringTheSaveLeavesTheFileWholeAndNoOtherFile) {
  for (const NamedSignal& signal : kEndingSignals) {
    SCOPED_TRACE(signal.name);
    testing::TempDirectory folder;
    HeldSave hold;
    SessionOptions options = Options(folder);
    options.environment = hold.Environment();
    PtySession run(options);
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
    run.Type("Acme Rentals\r" + std::string(7, '\r'));
    ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
    run.Type("y");
    ASSERT_TRUE(hold.Reached());
    ASSERT_EQ(testing::EntryNames(folder.path()).size(), 2u)
        << "the new content is not beside the old";

    run.Signal(signal.number);
    hold.Release();
    const std::optional<ExitStatus> status = run.WaitExit(kWaitTimeout);
    EXPECT_TRUE(EndedBy(status, signal.number)) << (status ? status->Describe() : "still runs");
    ExpectHandedBackAndWhole(run, folder);
  }
}

TEST_F(SignalsTest, ANewWindowSizeInAnEntryDrawsTheScreenAgainAndTheEntryGoesOn) {
  testing::TempDirectory folder;
  PtySession run(Options(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type("\r\rSara");
  const int row = SettingRow(3);
  ASSERT_TRUE(
      ScreenReaches(run, TextAt(row, kValueColumn, "Sara") && CursorAt(row, kValueColumn + 4)));

  // Narrower and shorter first, so that the terminal loses part of the form; then the
  // program's size again, which it can only fill by drawing the screen again. The count
  // is taken first: the program may draw again before the second resize returns.
  const std::uint64_t before = run.BytesReceived();
  run.Resize({20, 60});
  run.Resize({25, 80});
  SettingTexts shown = kFixtureSettings;
  shown[2] = "Saraenton";  // typed over the old value, whose tail is still there
  const ScreenSnapshot expected = ExpectedForm(shown);
  const Condition drawn_again{
      "the form drawn again after the new size", [&](const ScreenSnapshot& screen) {
        return screen.bytes_received > before && Differences(expected, screen).empty() &&
               screen.cursor == ScreenPosition{row, kValueColumn + 4};
      }};
  ASSERT_TRUE(ScreenReaches(run, drawn_again)) << Differences(expected, run.Screen());

  run.Type("sota\r" + std::string(5, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  run.Type("yn");
  ASSERT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
  SettingTexts saved = kFixtureSettings;
  saved[2] = "Sarasota";
  EXPECT_EQ(folder.Read(kFile), ConfigBytes(saved));
  EXPECT_EQ(testing::EntryNames(folder.path()), std::vector<std::string>{kFile});
}

// Clock ticks of CPU time the process has used, from /proc; a zombie keeps its own.
long CpuTicks(pid_t pid) {
  const std::string stat = testing::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(after_name + 2));
  std::string field;
  long user = 0;
  long system = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> user >> system;
  return fields ? user + system : -1;
}

// Waits, without reaping it, until the process has ended.
bool Ended(pid_t pid, std::chrono::milliseconds timeout) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return false;
  pollfd ended{handle, POLLIN, 0};
  const bool done = poll(&ended, 1, static_cast<int>(timeout.count())) == 1;
  close(handle);
  return done;
}

TEST_F(SignalsTest, ATerminalThatGoesAwayEndsTheRunAtOnceWithoutSpinning) {
  struct Case {
    const char* name;
    bool hang_up_ignored;  // as under nohup: only the terminal's end of file tells
  };
  for (const Case& c : {Case{"hang-up", false}, Case{"hang-up ignored", true}}) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    SessionOptions options = Options(folder);
    if (c.hang_up_ignored) {
      options.arguments = {"-c", "trap '' HUP && exec \"$0\"", options.program};
      options.program = "/bin/sh";
    }
    PtySession run(options);
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
    IntoAnEntry(run);
    const long before = CpuTicks(run.pid());
    ASSERT_GE(before, 0);

    run.CloseMaster();
    ASSERT_TRUE(Ended(run.pid(), kWaitTimeout)) << "still runs after its terminal went away";
    const long used = CpuTicks(run.pid()) - before;
    // A loop that polls a closed terminal burns all it can get until the timeout.
    EXPECT_LE(used, sysconf(_SC_CLK_TCK) / 2) << "CPU ticks used after the hang-up";
    const std::optional<ExitStatus> status = run.WaitExit(kWaitTimeout);
    EXPECT_TRUE(EndedBy(status, SIGHUP)) << (status ? status->Describe() : "not reaped");
    EXPECT_EQ(folder.Read(kFile), old_);
    EXPECT_EQ(testing::EntryNames(folder.path()), std::vector<std::string>{kFile});
  }
}

}  // namespace
}  // namespace dornake::e2e
