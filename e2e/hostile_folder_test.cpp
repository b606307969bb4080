// Root saving in a folder that nobody owns, as every Ansible task does over a shop user's
// folder: what the folder's owner may put there or do meanwhile never turns the save
// against root. The backup keeps the old file's owner, group and ACL and drops its
// set-ID bits; names swapped during saves neither hang a save nor leak a file; a kill
// leaves no backup half made; a refused save makes no backup; --create makes nothing at
// the end of a link; another user's link in a sticky folder, for the file or a folder on
// the way, is not followed; a save in
// another pid namespace keeps its temporary file; a full disk is written in place; a
// folder named in Latin-1 comes back exactly through --json.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "console/testing/failure_words.h"
#include "e2e/harness/screen_assertions.h"
#include "e2e/testing/setup_run.h"
#include "testing/posix_acl.h"

namespace dornake::e2e {
namespace {

constexpr uid_t kNobody = 65534;
using testing::kAccessAclAttribute;
using testing::kAclGroupObject;
using testing::kAclMask;
using testing::kAclNoId;
using testing::kAclOther;
using testing::kAclUser;
using testing::kAclUserObject;
using testing::PosixAclValue;
const std::string kAccessError = testing::WordsOf(Failure::PathFileAccessError);

testing::ProgramRun RunSetup(const std::vector<std::string>& arguments,
                             std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  std::vector<std::string> words = {SetupProgram()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return testing::RunProgram(SetupProgram(), words, {"LC_ALL=C.UTF-8", "TZ=UTC"}, ".", deadline);
}

// The attribute's value, or nothing where the file has none.
std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[512];
  const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

std::vector<std::string> Backups(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : testing::EntryNames(folder)) {
    if (name.starts_with("DORNAKE.CFG.") && name.ends_with("~")) found.push_back(name);
  }
  return found;
}

struct stat Status(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// A folder of the shop user nobody, with their DORNAKE.CFG.
class HostileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "root saving in another user's folder needs root";
    ASSERT_EQ(::chown(folder_.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  }
  // The folder's owner's file (or link, or FIFO) at `name`.
  void OwnersFile(const std::string& name, std::string_view bytes, mode_t mode) {
    folder_.Write(name, bytes);
    ASSERT_EQ(::chown(File(name).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(File(name).c_str(), mode), 0);
  }
  void OwnersLink(const std::string& name, const std::string& target) {
    ASSERT_EQ(::symlink(target.c_str(), File(name).c_str()), 0);
    ASSERT_EQ(::lchown(File(name).c_str(), kNobody, kNobody), 0);
  }
  std::string File(const std::string& name) const { return folder_.File(name); }
  std::string Dir() const { return folder_.path().string(); }

  testing::TempDirectory folder_;
};

TEST_F(HostileFolderTest, ABackupHasTheOldFilesOwnerGroupAndAclAndNoSetIdBits) {
  const std::string acl = PosixAclValue({{kAclUserObject, 6, kAclNoId},
                                         {kAclUser, 4, 1},
                                         {kAclGroupObject, 4, kAclNoId},
                                         {kAclMask, 4, kAclNoId},
                                         {kAclOther, 0, kAclNoId}});
  // The folder's default ACL would let user 1 (daemon) read every new file.
  const std::string wide = PosixAclValue({{kAclUserObject, 7, kAclNoId},
                                          {kAclUser, 7, 1},
                                          {kAclGroupObject, 7, kAclNoId},
                                          {kAclMask, 7, kAclNoId},
                                          {kAclOther, 7, kAclNoId}});
  struct Case {
    const char* name;
    mode_t mode;
    std::string acl;          // the file's, "" for none
    bool folder_default_acl;  // the folder's default ACL lets others read new files
    mode_t backup_mode;
  };
  const Case cases[] = {
      {"a set-user-ID program", 04755, "", false, 0755},
      {"set-group-ID and sticky", 03750, "", false, 0750},
      {"an ACL of its own", 0640, acl, false, 0640},
      {"private, in a folder whose default ACL lets others read", 0600, "", true, 0600},
      {"an ACL of its own, in such a folder", 0640, acl, true, 0640},
  };
  const std::string old = TestData("DORNAKE.CFG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : testing::EntryNames(Dir())) std::filesystem::remove(File(name));
    OwnersFile("DORNAKE.CFG", old, c.mode);
    if (!c.acl.empty() && ::setxattr(File("DORNAKE.CFG").c_str(), kAccessAclAttribute, c.acl.data(),
                                     c.acl.size(), 0) != 0) {
      GTEST_SKIP() << "the file system here keeps no ACL";
    }
    if (c.folder_default_acl) {
      ASSERT_EQ(::setxattr(Dir().c_str(), "system.posix_acl_default", wide.data(), wide.size(), 0),
                0);
    } else {
      (void)::removexattr(Dir().c_str(), "system.posix_acl_default");
    }
    const testing::ProgramRun run = RunSetup({"-C", Dir(), "--set", "1=Acme", "--backup"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> backups = Backups(Dir());
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = File(backups[0]);
    const struct stat status = Status(backup);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_gid, kNobody);
    EXPECT_EQ(status.st_mode & 07777, c.backup_mode) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(Attribute(backup, kAccessAclAttribute),
              c.acl.empty() ? std::nullopt : std::optional<std::string>(c.acl));
    EXPECT_EQ(testing::ReadFileBytes(backup), old);
  }
}

// The folder's owner swaps DORNAKE.CFG with a FIFO and with a link to a file only root
// may read (renameat2 RENAME_EXCHANGE), again and again, while root saves with a backup.
TEST_F(HostileFolderTest, NamesSwappedDuringSavesNeitherHangThemNorLeakAFile) {
  testing::TempDirectory private_folder;
  const std::string secret = "root's own secret\r\n";
  private_folder.Write("secret", secret);
  ASSERT_EQ(::chmod(private_folder.File("secret").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(private_folder.path().c_str(), 0711), 0);
  OwnersFile("DORNAKE.CFG", TestData("DORNAKE.CFG"), 0644);
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0666), 0);
  OwnersLink("bait", private_folder.File("secret"));

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const int dir = ::open(Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string secret_path = private_folder.File("secret");
    // Each swapped in and straight back, so that the file is there half the time; made
    // again when a save has renamed its new file over it.
    for (unsigned n = 0;; ++n) {
      const char* other = n % 4 < 2 ? "fifo" : "bait";
      (void)::renameat2(dir, "DORNAKE.CFG", dir, other, RENAME_EXCHANGE);
      if (n % 2 == 0) continue;
      struct stat status {};
      if (::fstatat(dir, other, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          (n % 4 < 2 ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode))) {
        continue;
      }
      (void)::unlinkat(dir, other, 0);
      const int made =
          n % 4 < 2 ? ::mkfifoat(dir, other, 0666) : ::symlinkat(secret_path.c_str(), dir, other);
      if (made != 0) ::_exit(1);
    }
  }
  // Ended however the test ends, an exception included: it never stops by itself.
  struct EndSwapper {
    pid_t pid;
    ~EndSwapper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      (void)::waitpid(pid, nullptr, 0);
    }
  } end_swapper{swapper};
  int finished = 0;
  for (int n = 0; n < 200; ++n) {
    const testing::ProgramRun run =
        RunSetup({"-C", Dir(), "--set", "1=Acme " + std::to_string(n), "--backup", "--wait=1"},
                 std::chrono::seconds(5));
    if (!run.finished) break;
    ++finished;
  }
  ::kill(swapper, SIGKILL);
  ASSERT_EQ(::waitpid(swapper, nullptr, 0), swapper);
  end_swapper.pid = 0;
  EXPECT_EQ(finished, 200) << "a save hung";
  for (const std::string& name : Backups(Dir())) {
    const struct stat status = Status(File(name));
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    if (testing::ReadFileBytes(File(name)) != secret) continue;
    // The secret file itself was saved: its backup is as private as it was.
    EXPECT_EQ(status.st_uid, 0u) << name;
    EXPECT_EQ(status.st_mode & 077, 0u) << name;
  }
}

// A kill at the backup's first write leaves no file under a backup's name; the next save
// removes what it left.
TEST_F(HostileFolderTest, AKillWhileTheBackupIsWrittenLeavesNoBackupHalfMade) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace to kill at a write";
  OwnersFile("DORNAKE.CFG", TestData("DORNAKE.CFG"), 0644);
  const testing::ProgramRun killed =
      testing::RunProgram("/usr/bin/strace",
                          {"strace", "-o", "/dev/null", "-e", "inject=write:signal=SIGKILL:when=1",
                           SetupProgram(), "-C", Dir(), "--set", "1=Acme", "--backup"},
                          {"LC_ALL=C.UTF-8"}, ".");
  ASSERT_TRUE(killed.finished);
  if (killed.err.find("ptrace") != std::string::npos) GTEST_SKIP() << killed.err;
  EXPECT_EQ(Backups(Dir()), std::vector<std::string>{});
  EXPECT_EQ(folder_.Read("DORNAKE.CFG"), TestData("DORNAKE.CFG"));
  const testing::ProgramRun next = RunSetup({"-C", Dir(), "--set", "2=1 Main St"});
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_EQ(testing::EntryNames(Dir()), std::vector<std::string>{"DORNAKE.CFG"});
}

// A save refused for the file's mode makes no backup, and says the same each time.
TEST_F(HostileFolderTest, ARefusedSaveMakesNoBackupAndItsRetryGivesTheSameReason) {
  OwnersFile("DORNAKE.CFG", TestData("DORNAKE.CFG"), 0444);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const testing::ProgramRun run = RunSetup({"-C", Dir(), "--set", "1=Acme", "--backup"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "dornake-setup: " + Dir() + "/DORNAKE.CFG: " + kAccessError +
                           " (its mode lets no one write it)\n");
    EXPECT_EQ(testing::EntryNames(Dir()), std::vector<std::string>{"DORNAKE.CFG"});
  }
}

// --create makes nothing at the end of a link, and a dry run says so as the run does.
TEST_F(HostileFolderTest, CreateMakesNothingThroughADanglingLinkDryRunOrNot) {
  testing::TempDirectory elsewhere;
  OwnersLink("DORNAKE.CFG", elsewhere.File("new"));
  const std::string refusal =
      "dornake-setup: " + Dir() + "/DORNAKE.CFG: " + kAccessError +
      " (a link to a missing file, and no file is made at the end of a link)\n";
  for (const bool dry_run : {true, false}) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(std::string(dry_run ? "dry run" : "run") + (json ? ", json" : ""));
      std::vector<std::string> arguments = {"-C", Dir(), "--create", "--set", "city=Venice"};
      if (dry_run) arguments.push_back("--dry-run");
      if (json) arguments.push_back("--json");
      const testing::ProgramRun run = RunSetup(arguments);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, refusal);
      EXPECT_FALSE(elsewhere.Exists("new"));
    }
  }
}

// A link in a sticky folder anyone may write (as /tmp) is followed only when it is the
// saver's or the folder owner's, as the kernel's fs.protected_symlinks rules, whatever
// the machine's setting.
TEST_F(HostileFolderTest, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  struct Case {
    uid_t folder_owner;
    uid_t link_owner;
    bool followed;
  };
  const Case cases[] = {{0, kNobody, false}, {kNobody, kNobody, true}, {0, 0, true}};
  testing::TempDirectory elsewhere;
  for (const Case& c : cases) {
    SCOPED_TRACE("folder " + std::to_string(c.folder_owner) + ", link " +
                 std::to_string(c.link_owner));
    testing::TempDirectory sticky;
    ASSERT_EQ(::chown(sticky.path().c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
    elsewhere.Write("real.cfg", TestData("DORNAKE.CFG"));
    const std::string link = sticky.File("DORNAKE.CFG");
    ASSERT_EQ(::symlink(elsewhere.File("real.cfg").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    const std::string dir = sticky.path().string();
    // A dry run first, then the run, which gives its answer as JSON.
    for (const char* option : {"--dry-run", "--json"}) {
      const testing::ProgramRun run = RunSetup({"-C", dir, "--set", "1=Acme", option});
      EXPECT_EQ(run.exit_status, c.followed ? 0 : 1) << run.err;
      if (!c.followed) {
        EXPECT_EQ(run.err, "dornake-setup: " + dir + "/DORNAKE.CFG: " + kAccessError +
                               " (a link in a folder anyone may write, neither the saver's nor "
                               "the folder owner's)\n");
      }
    }
    EXPECT_EQ(elsewhere.Read("real.cfg") == TestData("DORNAKE.CFG"), !c.followed);
  }
}

// The same for a link among the folders on the way to the file: DORNAKE.CFG leads into
// a sticky folder, where another user's link stands for a folder.
TEST_F(HostileFolderTest, AnotherUsersFolderLinkInAStickyFolderIsNotFollowed) {
  testing::TempDirectory sticky;
  testing::TempDirectory elsewhere;
  ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
  elsewhere.Write("real.cfg", TestData("DORNAKE.CFG"));
  const std::string folder_link = sticky.File("shop");
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), folder_link.c_str()), 0);
  ASSERT_EQ(::lchown(folder_link.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::symlink((folder_link + "/real.cfg").c_str(), File("DORNAKE.CFG").c_str()), 0);
  const testing::ProgramRun run = RunSetup({"-C", Dir(), "--set", "1=Acme"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "dornake-setup: " + Dir() + "/DORNAKE.CFG: " + kAccessError +
                         " (a link in a folder anyone may write, neither the saver's nor the "
                         "folder owner's)\n");
  EXPECT_EQ(elsewhere.Read("real.cfg"), TestData("DORNAKE.CFG"));
}

// The first pid at the top of the range that no process here has: a pid another
// namespace's process may have while no process of this one does.
pid_t PidFreeHere() {
  std::ifstream limit("/proc/sys/kernel/pid_max");
  pid_t max = 32768;
  limit >> max;
  for (pid_t pid = max - 1; pid > 300; --pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return pid;
  }
  return 0;
}

// In a pid namespace of its own, as pid `pid`: the program with `arguments`, held at its
// first flush by the preloaded library (hold_sync) until the test closes the FIFO's
// writer. The child gives 90 where the namespace can't be made, 91 where the pid can't.
pid_t StartInNamespace(pid_t pid, const std::vector<std::string>& arguments,
                       const std::string& fifo, int hold, const std::string& output) {
  // Found before the fork: a child must never throw into the test's own code.
  const std::string program = SetupProgram();
  std::string preload =
      "LD_PRELOAD=" + testing::BinaryDirectory().string() + "/e2e/libe2e_hold_sync.so";
  const pid_t outer = ::fork();
  if (outer != 0) return outer;
  ::close(hold);
  if (::unshare(CLONE_NEWPID) != 0) ::_exit(90);
  const pid_t init = ::fork();
  if (init > 0) {
    int status = 0;
    ::waitpid(init, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 92);
  }
  std::ofstream last("/proc/sys/kernel/ns_last_pid");
  last << pid - 1;
  last.close();
  if (!last) ::_exit(91);
  const pid_t saver = ::fork();
  if (saver > 0) {
    int status = 0;
    ::waitpid(saver, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 93);
  }
  if (::getpid() != pid) ::_exit(91);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(out, 1);
  ::dup2(out, 2);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string hold_sync = "DORNAKE_TEST_HOLD_SYNC=" + fifo;
  std::string locale = "LC_ALL=C.UTF-8";
  // LeakSanitizer reads /proc by pid, and this /proc is the host's.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
  char* environment[] = {preload.data(), hold_sync.data(), locale.data(), asan.data(), nullptr};
  ::execve(program.c_str(), argv.data(), environment);
  ::_exit(94);
}

// A --create in a container sharing the folder is held with its new file written; the
// shop's file appears and the host saves it. The host's clean-up leaves the container's
// live file, whose pid is no process of the host's, and the container's save ends well.
TEST_F(HostileFolderTest, ASaveInAnotherPidNamespaceKeepsItsTemporaryFile) {
  testing::TempDirectory holds;
  const std::string fifo = holds.File("hold");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int hold = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(hold, 0);
  const pid_t pid = PidFreeHere();
  ASSERT_NE(pid, 0);
  const pid_t child = StartInNamespace(pid, {"-C", Dir(), "--create", "--set", "1=Container"}, fifo,
                                       hold, holds.File("output"));
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
  std::string temporary;
  int status = 0;
  while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : testing::EntryNames(Dir())) {
      if (name.starts_with(".DORNAKE.CFG.")) temporary = name;
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
    if (temporary.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (temporary.empty()) {
    ::close(hold);
    if (::waitpid(child, &status, WNOHANG) == 0) ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 90 || WEXITSTATUS(status) == 91)) {
      GTEST_SKIP() << "this machine gives no pid namespace with a chosen pid";
    }
    FAIL() << "the save in the namespace made no new file: " << holds.Read("output");
  }
  char expected[32];
  std::snprintf(expected, sizeof expected, ".DORNAKE.CFG.%x-0", static_cast<unsigned>(pid));
  EXPECT_EQ(temporary, expected);

  OwnersFile("DORNAKE.CFG", TestData("DORNAKE.CFG"), 0644);
  const testing::ProgramRun host = RunSetup({"-C", Dir(), "--set", "2=1 Main St"});
  EXPECT_EQ(host.exit_status, 0) << host.err;
  EXPECT_TRUE(folder_.Exists(temporary)) << "the host removed a live save's file";

  // Gone before the writer closes, so that the next flush is not held again.
  ::unlink(fifo.c_str());
  ::close(hold);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << holds.Read("output");
  SettingTexts settings = kFixtureSettings;
  settings[0] = "Container";
  settings[1] = "1 Main St";
  EXPECT_EQ(folder_.Read("DORNAKE.CFG"), ConfigBytes(settings));
  EXPECT_EQ(testing::EntryNames(Dir()), std::vector<std::string>{"DORNAKE.CFG"});
}

// A file system with free inodes and no free block: the new file can be made but not
// written, and the save goes in place, in the old file's blocks.
TEST_F(HostileFolderTest, AFullDiskWithFreeInodesIsSavedInPlace) {
  testing::TempDirectory scratch;
  const std::string image = scratch.File("small.img");
  const std::string mount_point = scratch.File("mnt");
  std::filesystem::create_directory(mount_point);
  ASSERT_EQ(::truncate(scratch.Write("small.img", "").c_str(), 4 << 20), 0);
  ASSERT_EQ(RunWithoutTerminal("/usr/sbin/mkfs.ext4", {"-q", "-F", image}).exit_status, 0);
  if (RunWithoutTerminal("/usr/bin/mount", {"-o", "loop", image, mount_point}).exit_status != 0) {
    GTEST_SKIP() << "this machine has no loop device to mount an image on";
  }
  const std::unique_ptr<const char, void (*)(const char*)> unmount(
      mount_point.c_str(), [](const char* path) { ::umount2(path, MNT_DETACH); });
  const std::string shop = mount_point + "/shop";
  std::filesystem::create_directory(shop);
  std::ofstream(shop + "/DORNAKE.CFG", std::ios::binary) << TestData("DORNAKE.CFG");
  {
    const int filler = ::open((shop + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(1024, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::fsync(filler);
    ::close(filler);
  }
  const testing::ProgramRun run = RunSetup({"-C", shop, "--set", "1=Acme"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  SettingTexts settings = kFixtureSettings;
  settings[0] = "Acme";
  EXPECT_EQ(testing::ReadFileBytes(shop + "/DORNAKE.CFG"), ConfigBytes(settings));
  EXPECT_EQ(testing::EntryNames(shop), (std::vector<std::string>{"DORNAKE.CFG", "filler"}));
}

// A folder whose name is not UTF-8: --json is JSON all the same, and Python's reader,
// with os.fsencode, gives the backup's path back byte for byte.
TEST_F(HostileFolderTest, AFolderNamedInLatin1ComesBackExactlyThroughJson) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs python3 as a JSON reader";
  const std::string shop = Dir() + "/caf\xe9";
  ASSERT_EQ(::mkdir(shop.c_str(), 0755), 0);
  std::ofstream(shop + "/DORNAKE.CFG", std::ios::binary) << TestData("DORNAKE.CFG");
  testing::TempDirectory work;
  const std::string answer = work.File("answer.json");
  testing::RunOptions options;
  options.output = answer;
  const testing::ProgramRun run = testing::RunProgram(
      SetupProgram(), {SetupProgram(), "-C", shop, "--set", "1=Acme", "--backup", "--json"},
      {"LC_ALL=C.UTF-8", "TZ=UTC"}, ".", options);
  ASSERT_EQ(run.exit_status, 0) << run.out;
  const std::vector<std::string> backups = Backups(shop);
  ASSERT_EQ(backups.size(), 1u);
  const testing::ProgramRun read =
      testing::RunProgram("/usr/bin/python3",
                          {"python3", "-c",
                           "import json, os, sys\n"
                           "answer = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                           "sys.stdout.buffer.write(os.fsencode(answer['backup_file']))\n",
                           answer},
                          {"LC_ALL=C.UTF-8"}, ".");
  EXPECT_EQ(read.exit_status, 0) << read.err;
  EXPECT_EQ(read.out, shop + "/" + backups[0]);
}

}  // namespace
}  // namespace dornake::e2e
