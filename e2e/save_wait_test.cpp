// Saves while another program holds a lock on DORNAKE.CFG: the built program waits its
// time, then refuses with "Permission denied" and leaves the file alone; it goes on as
// soon as the lock is given; Ctrl-C at the form breaks the wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/lock_holder.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

// A lock taken with flock(2) and one taken with fcntl(2) do not see each other on a local Linux
// file system, so a program that asks for one family alone would pass over a holder of the other.
// The tests that loop over this array prove the wait for each kind.
constexpr LockKind kKinds[] = {LockKind::Posix, LockKind::OpenFileDescription, LockKind::Flock};
// The whole of stderr, compared for equality: a second message, or a path spelled otherwise, fails
// the test as well.
std::string Refused(const testing::TempDirectory& folder) {
  return "dornake-setup: " + folder.File("DORNAKE.CFG") + ": " +
         WordsOf(Failure::PermissionDenied) + " (another program holds a lock on it)\n";
}

// `wait` is the complete option, such as "--wait=0", not a bare number. Settings count from 1 on
// the command line, so "1=Acme" changes what the tests index as settings[0].
testing::ProgramRun Set(const testing::TempDirectory& folder, const std::string& wait) {
  return RunWithoutTerminal(SetupProgram(),
                            {"-C", folder.path().string(), "--set", "1=Acme", wait});
}

// Three kinds, shared or exclusive, with two waits each: twelve runs. A shared lock must stop a
// save too, because the save writes; the dry run below differs in just this.
TEST(SaveWaitTest, ALockOfEachKindIsWaitedForThenRefusedWithTheFileUntouched) {
  const std::string config = TestData("DORNAKE.CFG");
  for (const LockKind kind : kKinds) {
    for (const bool exclusive : {true, false}) {
      for (const char* wait : {"--wait=0", "--wait=1"}) {
        SCOPED_TRACE(std::string(LockName(kind)) + (exclusive ? ", exclusive, " : ", shared, ") +
                     wait);
        testing::TempDirectory folder;
        folder.Write("DORNAKE.CFG", config);
        LockHolder holder(folder.File("DORNAKE.CFG"), kind, exclusive);
        // Without this check a lock that was never taken would let the save succeed, and the
        // failures below would blame the program.
        ASSERT_TRUE(holder.holding());
        const testing::ProgramRun run = Set(folder, wait);
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, Refused(folder));
        EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
        EXPECT_EQ(testing::EntryNames(folder.path()), std::vector<std::string>{"DORNAKE.CFG"});
      }
    }
  }
}

// A dry run reads under a shared lock: another reader's shared lock is no obstacle, a
// writer's exclusive one is.
TEST(SaveWaitTest, ADryRunWaitsOnlyForAWriter) {
  const std::string config = TestData("DORNAKE.CFG");
  for (const LockKind kind : kKinds) {
    for (const bool exclusive : {true, false}) {
      SCOPED_TRACE(std::string(LockName(kind)) + (exclusive ? ", exclusive" : ", shared"));
      testing::TempDirectory folder;
      folder.Write("DORNAKE.CFG", config);
      LockHolder holder(folder.File("DORNAKE.CFG"), kind, exclusive);
      ASSERT_TRUE(holder.holding());
      const testing::ProgramRun run = RunWithoutTerminal(
          SetupProgram(),
          {"-C", folder.path().string(), "--set", "1=Acme", "--dry-run", "--wait=0"});
      // With --wait=0 the outcome follows from the lock alone: a shared one gives exit status 0
      // and an empty stderr, an exclusive one gives 1 and the refusal. The file keeps its bytes in
      // both cases, since a dry run writes nothing.
      EXPECT_EQ(run.exit_status, exclusive ? 1 : 0) << run.out << run.err;
      EXPECT_EQ(run.err, exclusive ? Refused(folder) : "");
      EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
    }
  }
}

// The program runs in a PtySession here, because RunWithoutTerminal hands back a finished run and
// the lock has to be released in the middle of one.
TEST(SaveWaitTest, TheSaveGoesOnOnceTheLockIsGiven) {
  SettingTexts changed = kFixtureSettings;
  changed[0] = "Acme";
  for (const LockKind kind : kKinds) {
    SCOPED_TRACE(LockName(kind));
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    LockHolder holder(folder.File("DORNAKE.CFG"), kind);
    ASSERT_TRUE(holder.holding());
    SessionOptions options = SetupSession(folder);
    // The wait has to outlast the steps up to Release(), or the refusal would come first.
    options.arguments = {"--set", "1=Acme", "--wait=60"};
    PtySession run(options);
    // Releasing before the process is seen asleep could let the save through without its ever
    // meeting the lock.
    ASSERT_TRUE(Sleeping(run.pid(), kWaitTimeout)) << "the save does not wait";
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
    holder.Release();
    ASSERT_TRUE(ScreenReaches(run, ScreenContains("DORNAKE.CFG saved")));
    EXPECT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
    EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(changed));
  }
}

// The form after Y: the failure report as for any failed save, no manual offered.
TEST(SaveWaitTest, TheFormReportsTheRefusalAsAnyFailedSave) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  LockHolder holder(folder.File("DORNAKE.CFG"), LockKind::Flock);
  ASSERT_TRUE(holder.holding());
  SessionOptions options = SetupSession(folder);
  options.arguments = {"--wait=0"};
  PtySession run(options);
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  // Eight returns keep the eight entries as loaded; the confirmation prompt comes after the last.
  run.Type(std::string(8, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  run.Type("y");
  ASSERT_TRUE(ScreenReaches(
      run, ScreenContains(WordsOf(Failure::PermissionDenied) + " in module DRN3SET  at address ") &&
               ScreenContains(std::string(kHitAnyKey))));
  EXPECT_EQ(PressUntilExit(run), ExitStatus::Exited(1));
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
  EXPECT_EQ(testing::EntryNames(folder.path()), std::vector<std::string>{"DORNAKE.CFG"});
}

// Keys typed during the wait stay typed ahead for the manual question; Ctrl-C among them
// breaks the run, as in an entry line.
TEST(SaveWaitTest, CtrlCDuringTheWaitBreaksTheRunAndOtherKeysWait) {
  struct Case {
    const char* name;
    std::string typed;  // during the wait
    bool breaks;
  };
  // In the second case the n lies ahead of Ctrl-C in the input, so the break must be found behind
  // a key that is not acted on yet. The third types n alone, which must survive the wait as the
  // answer to the manual question.
  const Case cases[] = {
      {"Ctrl-C", "\x03", true},
      {"a key, then Ctrl-C", "n\x03", true},
      {"N for the manual", "n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory folder;
    folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
    LockHolder holder(folder.File("DORNAKE.CFG"), LockKind::Posix);
    ASSERT_TRUE(holder.holding());
    // No --wait is added here, so the program's default applies, and it must last until the keys
    // below are typed.
    PtySession run(SetupSession(folder));
    ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
    run.Type(std::string(8, '\r'));
    ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
    run.Type("y");
    // The keys count as typed during the wait only if the program is already waiting; sent
    // earlier, they could be read by the form.
    ASSERT_TRUE(Sleeping(run.pid(), kWaitTimeout)) << "the save does not wait";
    run.Type(c.typed);
    if (c.breaks) {
      ASSERT_TRUE(
          ScreenReaches(run, ScreenContains("*Break*") && ScreenContains(std::string(kHitAnyKey))));
      // 130 is 128 + 2, the shell's convention for a run ended by SIGINT. The holder has not
      // released its lock at this point, so the run ended without getting it.
      EXPECT_EQ(PressUntilExit(run), ExitStatus::Exited(130));
      EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
    } else {
      // Read while the save still waits, and kept.
      ASSERT_TRUE(Sleeping(run.pid(), kWaitTimeout));
      // Nothing is typed after this: the save gets its lock, and the n sent earlier answers the
      // manual question, so the program ends by itself.
      holder.Release();
      EXPECT_TRUE(ProgramEndsWith(run, ExitStatus::Exited(0)));
      // This save succeeds, yet the bytes match the fixture because the eight returns changed no
      // setting.
      EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
    }
    EXPECT_EQ(testing::EntryNames(folder.path()), std::vector<std::string>{"DORNAKE.CFG"});
  }
}

}  // namespace
}  // namespace dornake::e2e
