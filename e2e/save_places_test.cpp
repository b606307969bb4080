// Files the save must write in place, since no new file can take their name: a file
// bind-mounted into the folder, a folder that keeps every name made in it (chattr +a),
// a file system without a free inode. Each is saved, and nothing is left beside it. The
// attributes chattr sets come along on a rename; a file no one may write is refused to
// root too; a save killed before its rename leaves a file the next save removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"

namespace dornake::e2e {
namespace {

using testing::WordsOf;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

testing::ProgramRun Tool(const std::string& program, const std::vector<std::string>& arguments) {
  return RunWithoutTerminal(program, arguments);
}

// mount(8) with `arguments`; the mount is detached at the end of the scope, however the
// test ends.
class Mounted {
 public:
  Mounted(const std::vector<std::string>& arguments, std::string target)
      : target_(std::move(target)) {
    mounted_ = Tool("/usr/bin/mount", arguments).exit_status == 0;
  }
  ~Mounted() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};

// chattr(1) attributes set on a file or folder, taken off again at the end of the scope.
class Attributes {
 public:
  Attributes(std::string path, std::string letters)
      : path_(std::move(path)), letters_(std::move(letters)) {
    set_ = Tool("/usr/bin/chattr", {"+" + letters_, path_}).exit_status == 0;
  }
  ~Attributes() {
    if (set_) (void)Tool("/usr/bin/chattr", {"-" + letters_, path_});
  }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  bool set() const { return set_; }

 private:
  std::string path_;
  std::string letters_;
  bool set_ = false;
};

int Flags(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = -1;
  if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}

ino_t Inode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

testing::ProgramRun Set(const std::string& folder, const std::string& assignment) {
  return Tool(SetupProgram(), {"-C", folder, "--set", assignment});
}

SettingTexts WithName(const std::string& name) {
  SettingTexts settings = kFixtureSettings;
  settings[0] = name;
  return settings;
}

class SavePlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts and chattr need root";
  }
  // Two saves in `folder`, each checked; nothing but `entries` is left there.
  void ExpectSavedTwice(const std::string& folder, const std::vector<std::string>& entries) {
    for (const char* name : {"Acme", "Acme Rentals"}) {
      SCOPED_TRACE(name);
      const testing::ProgramRun run = Set(folder, std::string("1=") + name);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_TRUE(run.out.ends_with(folder + "/DORNAKE.CFG saved\n")) << run.out;
      EXPECT_EQ(testing::ReadFileBytes(folder + "/DORNAKE.CFG"), ConfigBytes(WithName(name)));
      EXPECT_EQ(Entries(folder), entries);
    }
  }
};

TEST_F(SavePlacesTest, AFileBindMountedIntoTheFolderIsSavedInPlace) {
  testing::TempDirectory outside;
  testing::TempDirectory folder;
  outside.Write("real.cfg", TestData("DORNAKE.CFG"));
  folder.Write("DORNAKE.CFG", "");
  const Mounted bind({"--bind", outside.File("real.cfg"), folder.File("DORNAKE.CFG")},
                     folder.File("DORNAKE.CFG"));
  if (!bind.mounted()) GTEST_SKIP() << "this machine refuses a bind mount";
  ExpectSavedTwice(folder.path().string(), {"DORNAKE.CFG"});
  EXPECT_EQ(outside.Read("real.cfg"), ConfigBytes(WithName("Acme Rentals")));
  EXPECT_EQ(Entries(outside.path().string()), std::vector<std::string>{"real.cfg"});
}

TEST_F(SavePlacesTest, AnAppendOnlyFolderIsSavedInPlaceWithNothingLeftOver) {
  testing::TempDirectory folder;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const Attributes append_only(folder.path().string(), "a");
  if (!append_only.set()) GTEST_SKIP() << "the file system here has no chattr +a";
  ExpectSavedTwice(folder.path().string(), {"DORNAKE.CFG"});
}

TEST_F(SavePlacesTest, AFileSystemWithoutAFreeInodeIsSavedInPlace) {
  testing::TempDirectory scratch;
  const std::string image = scratch.File("small.img");
  const std::string mount_point = scratch.File("mnt");
  std::filesystem::create_directory(mount_point);
  ASSERT_EQ(::truncate(scratch.Write("small.img", "").c_str(), 4 << 20), 0);
  ASSERT_EQ(Tool("/usr/sbin/mkfs.ext4", {"-q", "-F", "-N", "16", image}).exit_status, 0);
  const Mounted loop({"-o", "loop", image, mount_point}, mount_point);
  if (!loop.mounted()) GTEST_SKIP() << "this machine has no loop device to mount an image on";
  const std::string folder = mount_point + "/shop";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::ofstream(folder + "/DORNAKE.CFG", std::ios::binary) << TestData("DORNAKE.CFG");
  std::vector<std::string> entries = {"DORNAKE.CFG"};
  for (int n = 0;; ++n) {
    const std::string name = "inode" + std::to_string(n);
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC);
      break;
    }
    ::close(fd);
    entries.push_back(name);
  }
  std::sort(entries.begin(), entries.end());
  ExpectSavedTwice(folder, entries);
}

TEST_F(SavePlacesTest, TheAttributesChattrSetsComeAlongOnTheRename) {
  testing::TempDirectory folder;
  const std::string file = folder.File("DORNAKE.CFG");
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const int wanted = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL;
  const Attributes attributes(file, "dAS");
  if (!attributes.set() || (Flags(file) & wanted) != wanted) {
    GTEST_SKIP() << "the file system here does not keep chattr +dAS";
  }
  const ino_t before = Inode(file);
  const testing::ProgramRun run = Set(folder.path().string(), "1=Acme");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(WithName("Acme")));
  EXPECT_NE(Inode(file), before) << "saved by rename";
  EXPECT_EQ(Flags(file) & wanted, wanted);
  EXPECT_EQ(Entries(folder.path().string()), std::vector<std::string>{"DORNAKE.CFG"});
}

// Root may write any file, but one with no write permission for anyone is read-only by
// the settings file's rules: its save fails, however it is asked for.
TEST_F(SavePlacesTest, RootIsRefusedAFileNoOneMayWrite) {
  testing::TempDirectory folder;
  const std::string config = TestData("DORNAKE.CFG");
  folder.Write("DORNAKE.CFG", config);
  ASSERT_EQ(::chmod(folder.File("DORNAKE.CFG").c_str(), 0444), 0);
  const std::string dir = folder.path().string();

  const testing::ProgramRun set = Set(dir, "1=Acme");
  EXPECT_EQ(set.exit_status, 1);
  EXPECT_EQ(set.err, "dornake-setup: " + dir +
                         "/DORNAKE.CFG: " + WordsOf(Failure::PathFileAccessError) +
                         " (its mode lets no one write it)\n");
  const testing::ProgramRun same = Set(dir, "1=" + kFixtureSettings[0]);
  EXPECT_EQ(same.exit_status, 0) << same.err;
  EXPECT_EQ(same.out, dir + "/DORNAKE.CFG already holds these settings: nothing written\n");

  PtySession run(SetupSession(folder));
  ASSERT_TRUE(ScreenReaches(run, EntryAwaited(1)));
  run.Type(std::string(8, '\r'));
  ASSERT_TRUE(ScreenReaches(run, PromptAwaited(15, kConfirmPrompt)));
  run.Type("y");
  ASSERT_TRUE(ScreenReaches(
      run, ScreenContains(WordsOf(Failure::PathFileAccessError) + " in module DRN3SET  at ")));
  EXPECT_EQ(PressUntilExit(run), ExitStatus::Exited(1));

  EXPECT_EQ(folder.Read("DORNAKE.CFG"), config);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"DORNAKE.CFG"});
}

// The preloaded library (e2e/preload/hold_sync.cpp) holds the save at the flush of its
// new file, which is then killed: that file stays, until the next save removes it. The
// temporary files of a running process, and any other name, stay.
TEST(SaveLeftoversTest, ASaveKilledBeforeItsRenameLeavesAFileTheNextSaveRemoves) {
  testing::TempDirectory folder;
  testing::TempDirectory holds;
  folder.Write("DORNAKE.CFG", TestData("DORNAKE.CFG"));
  const std::string fifo = holds.File("hold");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing and never written: the program's read of it waits.
  const int hold = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(hold, 0);

  SessionOptions options = SetupSession(folder);
  options.arguments = {"--set", "1=Acme"};
  const char* binaries = std::getenv("DORNAKE_BINARY_DIR");
  options.environment.push_back("LD_PRELOAD=" + std::string(binaries ? binaries : ".") +
                                "/e2e/libe2e_hold_sync.so");
  options.environment.push_back("DORNAKE_TEST_HOLD_SYNC=" + fifo);
  options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  const std::string written = ConfigBytes(WithName("Acme"));
  std::string leftover;
  {
    PtySession run(options);
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    while (leftover.empty() && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& name : Entries(folder.path().string())) {
        if (name.starts_with(".DORNAKE.CFG.") && folder.Read(name) == written) leftover = name;
      }
      if (leftover.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.Signal(SIGKILL);
    EXPECT_EQ(run.WaitExit(kWaitTimeout), ExitStatus::Killed(SIGKILL));
  }
  ::close(hold);
  ASSERT_FALSE(leftover.empty()) << "the save never wrote its new file";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));

  // A save still going holds its temporary file locked, whatever its process id says.
  char own[32];
  std::snprintf(own, sizeof own, ".DORNAKE.CFG.%x-0", static_cast<unsigned>(::getpid()));
  folder.Write(own, "a save of a process still running");
  const int held = ::open(folder.File(own).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  folder.Write(".DORNAKE.CFG.keep", "not of the program's naming");
  const testing::ProgramRun next = Set(folder.path().string(), "2=1 Main St");
  ::close(held);
  EXPECT_EQ(next.exit_status, 0) << next.err;
  SettingTexts expected = kFixtureSettings;
  expected[1] = "1 Main St";
  EXPECT_EQ(folder.Read("DORNAKE.CFG"), ConfigBytes(expected));
  std::vector<std::string> kept = {".DORNAKE.CFG.keep", own, "DORNAKE.CFG"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries(folder.path().string()), kept);
}

}  // namespace
}  // namespace dornake::e2e
