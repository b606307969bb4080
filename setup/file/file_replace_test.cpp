#include "setup/file/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/testing/failure_words.h"
#include "setup/file/settings_file.h"
#include "setup/file/temporary_files.h"
#include "setup/testing/faulty_file_system.h"
#include "setup/testing/scratch_directory.h"
#include "setup/testing/special_files.h"
#include "testing/posix_acl.h"

namespace dornake {
namespace {

using testing::EntryNames;
using testing::FailureOf;
using testing::PermissionBits;
using testing::ReadFileBytes;
using testing::RunAsNobody;
using testing::ScratchDirectory;
using testing::WordsOf;
using testing::WriteBytes;

// LoadSettings and SaveSettings take no file name, so the tests that call them rely on this being
// the settings file's own.
const std::string kFile(SettingsFileName);
// At 10 bytes this is shorter than kNew's 13, so a tail of old content left behind would not show
// when kNew replaces it. Several tests of writing in place start from 300 bytes for that reason.
const std::string kOld = "old line\r\n";
const std::string kNew = "new content\r\n";

// Replaces the file through a file system that checks every descriptor is closed.
std::optional<std::string> Replace(const std::string& bytes = kNew) {
  // A wrapper made afresh for each call, so the descriptors it reports as open can only come from
  // this one save.
  testing::FaultyFileSystem files(RealFileSystem());
  // FailureOf turns the end of a run into a value: nullopt for a save that worked, otherwise the
  // failure's message.
  std::optional<std::string> failure = FailureOf([&] { ReplaceFile(files, kFile, bytes); });
  EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
  return failure;
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  // readlink adds no closing zero byte, so the string is built from the returned length. A missing
  // name or a plain file gives -1 and the marker text, which no test uses as a target.
  const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  return length < 0 ? "<not a link>" : std::string(buffer, static_cast<std::size_t>(length));
}

TEST(ReplaceFileTest, ReplacesTheWholeContentAndLeavesNoOtherFile) {
  struct Case {
    std::string old_content;  // empty: no file before
    std::string bytes;
  };
  // From nothing to 13 bytes, from 5000 down to 13, from 10 up to 100000, and from 10 down to
  // none: an empty new content must still leave a file, of length zero.
  const Case cases[] = {
      {"", kNew},
      {std::string(5000, 'o'), kNew},  // an older, longer file
      {kOld, std::string(100000, 'n')},
      {kOld, ""},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    if (!c.old_content.empty()) WriteBytes(kFile, c.old_content);
    EXPECT_EQ(Replace(c.bytes), std::nullopt) << "old length " << c.old_content.size();
    EXPECT_EQ(ReadFileBytes(kFile), c.bytes) << "old length " << c.old_content.size();
    // EntryNames lists dot names as well, so a temporary file left behind would show up here as a
    // second entry.
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
}

TEST(ReplaceFileTest, KeepsThePermissionBitsOfTheOldFile) {
  // Each of these modes has the owner's write bit, since a file that no one may write is refused.
  // 02664 carries the set-group-ID bit too, so more than the nine access bits must survive.
  for (const mode_t mode : {0600u, 0640u, 0604u, 0660u, 0755u, 0644u, 02664u}) {
    ScratchDirectory scratch;
    WriteBytes(kFile, kOld);
    ASSERT_EQ(::chmod(kFile.c_str(), mode), 0);
    EXPECT_EQ(Replace(), std::nullopt);
    EXPECT_EQ(PermissionBits(kFile), mode) << std::oct << "mode " << mode;
    EXPECT_EQ(ReadFileBytes(kFile), kNew);
  }
}

TEST(ReplaceFileTest, ANewFileGetsReadAndWriteForAllLessTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // The mode is 0666 with the umask's bits taken out. For 027 the group loses write (6 becomes 4)
  // and others lose everything (6 becomes 0), which gives 0640.
  for (const Case& c : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}, Case{0, 0666}}) {
    ScratchDirectory scratch;
    testing::ScopedUmask mask(c.umask);
    EXPECT_EQ(Replace(), std::nullopt);
    EXPECT_EQ(PermissionBits(kFile), c.mode) << std::oct << "umask " << c.umask;
  }
}

TEST(ReplaceFileTest, KeepsTheOwnerOfTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ScratchDirectory scratch;
  WriteBytes(kFile, kOld);
  // A file that root creates starts out as root's, so a save by rename must hand the new file
  // over. No inode is compared here: either way of saving passes if owner and group are kept.
  ASSERT_EQ(::chown(kFile.c_str(), testing::kNobody, testing::kNoGroup), 0);
  EXPECT_EQ(Replace(), std::nullopt);
  struct stat status {};
  ASSERT_EQ(::stat(kFile.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, testing::kNobody);
  EXPECT_EQ(status.st_gid, testing::kNoGroup);
}

using testing::kAclGroupObject;
using testing::kAclMask;
using testing::kAclNoId;
using testing::kAclOther;
using testing::kAclUser;
using testing::kAclUserObject;
using testing::PosixAclValue;
const char* const kAcl = testing::kAccessAclAttribute;
const char* const kLabel = "security.selinux";

// Every extended attribute of the file, by name.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  const ssize_t length = ::listxattr(path.c_str(), names, sizeof names);
  // The names lie end to end, each closed by a zero byte, so a step is the name's length plus one:
  // "user.a" and "user.b" start at 0 and 7, and the loop ends at 14. If listing fails, length is
  // -1 and the map stays empty, just as for a file with no attributes.
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t size = ::getxattr(path.c_str(), names + at, value, sizeof value);
    // An unreadable value is kept as a marker instead of being dropped, so the name still counts
    // when two maps are compared.
    attributes[names + at] =
        size < 0 ? "<unreadable>" : std::string(value, static_cast<std::size_t>(size));
  }
  return attributes;
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  // The length is passed along because an ACL value contains zero bytes. With flags 0 the
  // attribute is created or, if it exists, replaced.
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Old and new file exist side by side until the rename, so they can't share a number: a changed
// inode proves a rename, an unchanged one a write in place. 0 stands for a file that can't be
// examined.
ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// DORNAKE.CFG with mode 0640 and an ACL that lets nobody write it too: the group's
// entry stays r--, while the mode's group bits show the mask, rw-. Also a user
// attribute and, where the kernel lets root set one, a security label.
::testing::AssertionResult FileWithAttributes() {
  WriteBytes(kFile, kOld);
  if (::chmod(kFile.c_str(), 0640) != 0) return ::testing::AssertionFailure() << "chmod";
  const std::string acl = PosixAclValue({{kAclUserObject, 6, kAclNoId},
                                         {kAclUser, 6, testing::kNobody},
                                         {kAclGroupObject, 4, kAclNoId},
                                         {kAclMask, 6, kAclNoId},
                                         {kAclOther, 0, kAclNoId}});
  if (!SetAttribute(kFile, kAcl, acl) || !SetAttribute(kFile, "user.dornake.note", "kept")) {
    return ::testing::AssertionFailure() << "this file system keeps no ACL or attributes";
  }
  SetAttribute(kFile, kLabel, "system_u:object_r:etc_t:s0");
  return ::testing::AssertionSuccess();
}

TEST(ReplaceFileTest, KeepsTheAclTheSecurityLabelAndTheUsersAttributes) {
  ScratchDirectory scratch;
  if (!FileWithAttributes()) GTEST_SKIP() << "no ACLs or extended attributes here";
  // Read after the set-up and before the save, so it holds exactly what the kernel accepted.
  const std::map<std::string, std::string> found = Attributes(kFile);
  if (found.count(kLabel) == 0) RecordProperty("label", "the kernel refused security.selinux");
  const ino_t before = InodeOf(kFile);
  ASSERT_EQ(PermissionBits(kFile), 0660u);

  EXPECT_EQ(Replace(), std::nullopt);
  EXPECT_EQ(ReadFileBytes(kFile), kNew);
  EXPECT_NE(InodeOf(kFile), before) << "not saved by the rename";
  // Copying the mode alone would not do. Without the ACL the middle digit of 0660 is the group's
  // own access, and a group that could only read would be able to write.
  EXPECT_EQ(Attributes(kFile), found);
  EXPECT_EQ(PermissionBits(kFile), 0660u) << "the group's access changed";

  // The user the ACL lets write the file still may save it (in place: the file is root's).
  ASSERT_EQ(::chmod(".", 0755), 0);
  // Folder mode 0755 lets nobody reach the file but not add a new one beside it, so this save
  // depends on the ACL's entry for nobody and on the fallback to writing in place.
  const std::optional<std::string> answer = RunAsNobody([] {
    return FailureOf([] { ReplaceFile(RealFileSystem(), kFile, kOld); }).value_or("saved");
  });
  if (!answer) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(*answer, "saved");
  EXPECT_EQ(ReadFileBytes(kFile), kOld);
  EXPECT_EQ(Attributes(kFile), found);
  EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
}

TEST(ReplaceFileTest, AFileWithoutAnAclGetsNoneFromTheFoldersDefaultAcl) {
  struct Case {
    const char* name;
    std::string default_acl;
  };
  const Case cases[] = {
      {"nobody's rw- for new files", PosixAclValue({{kAclUserObject, 7, kAclNoId},
                                                    {kAclUser, 6, testing::kNobody},
                                                    {kAclGroupObject, 5, kAclNoId},
                                                    {kAclMask, 7, kAclNoId},
                                                    {kAclOther, 5, kAclNoId}})},
      {"nothing for the group and others", PosixAclValue({{kAclUserObject, 6, kAclNoId},
                                                          {kAclGroupObject, 0, kAclNoId},
                                                          {kAclOther, 0, kAclNoId}})},
      {"everything for everyone", PosixAclValue({{kAclUserObject, 7, kAclNoId},
                                                 {kAclGroupObject, 7, kAclNoId},
                                                 {kAclOther, 7, kAclNoId}})},
  };
  for (const Case& c : cases) {
    for (const mode_t mode : {0640u, 0604u, 0666u}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", mode " << std::oct << mode);
      ScratchDirectory scratch;
      WriteBytes(kFile, kOld);
      ASSERT_EQ(::chmod(kFile.c_str(), mode), 0);
      if (!SetAttribute(".", "system.posix_acl_default", c.default_acl)) {
        GTEST_SKIP() << "this file system keeps no ACLs";
      }
      const std::map<std::string, std::string> found = Attributes(kFile);
      ASSERT_EQ(found.count(kAcl), 0u);
      const ino_t before = InodeOf(kFile);
      EXPECT_EQ(Replace(), std::nullopt);
      EXPECT_EQ(ReadFileBytes(kFile), kNew);
      // The new file's ACL taken from the folder is removed, not avoided by writing in place.
      EXPECT_NE(InodeOf(kFile), before) << "not saved by the rename";
      EXPECT_EQ(Attributes(kFile), found);
      EXPECT_EQ(PermissionBits(kFile), mode);
    }
  }
}

TEST(ReplaceFileTest, AnAttributeThatCannotBeCarriedOverSendsTheSaveInPlace) {
  {
    SCOPED_TRACE("setting it fails");
    ScratchDirectory scratch;
    if (!FileWithAttributes()) GTEST_SKIP() << "no ACLs or extended attributes here";
    const std::map<std::string, std::string> found = Attributes(kFile);
    const ino_t before = InodeOf(kFile);
    testing::FaultyFileSystem files(RealFileSystem());
    // Only calls made through this object fail; the set-up above used the system calls directly.
    // The refusal must stay invisible to the caller: the save still succeeds, by the other route.
    files.FailEvery("fsetxattr", EPERM);
    EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, kNew); }), std::nullopt);
    EXPECT_EQ(ReadFileBytes(kFile), kNew);
    EXPECT_EQ(InodeOf(kFile), before) << "not written in place";
    EXPECT_EQ(Attributes(kFile), found);
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
  {
    // Without its security module a label is set only with CAP_SYS_ADMIN: nobody's new
    // file could not have the one that root gave nobody's old file.
    SCOPED_TRACE("a label that only root may set");
    ScratchDirectory scratch;
    WriteBytes(kFile, kOld);
    if (!SetAttribute(kFile, "security.SMACK64", "dornake")) {
      GTEST_SKIP() << "the kernel refuses security.SMACK64";
    }
    // Nobody now owns the file and, with the folder at 0777, may create and rename entries in it.
    // Neither ownership nor the folder stands in the way of a rename; the label does.
    ASSERT_EQ(::chown(kFile.c_str(), testing::kNobody, testing::kNoGroup), 0);
    ASSERT_EQ(::chmod(".", 0777), 0);
    const std::map<std::string, std::string> found = Attributes(kFile);
    const ino_t before = InodeOf(kFile);
    const std::optional<std::string> answer = RunAsNobody([] {
      return FailureOf([] { ReplaceFile(RealFileSystem(), kFile, kNew); }).value_or("saved");
    });
    // Put back before the checks, since a skip or a failed assertion leaves the test early.
    ASSERT_EQ(::chmod(".", 0755), 0);
    if (!answer) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(*answer, "saved");
    EXPECT_EQ(ReadFileBytes(kFile), kNew);
    EXPECT_EQ(InodeOf(kFile), before) << "not written in place";
    EXPECT_EQ(Attributes(kFile), found);
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
}

TEST(ReplaceFileTest, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
  // A new file renamed over it would belong to the saver, and a folder with the sticky
  // bit refuses the rename altogether.
  struct Case {
    const char* folder;
    mode_t folder_mode;
  };
  // Nobody can create a temporary file in both folders, so the way in place is not forced by a
  // refused creation. What rules out the new file is its owner.
  const Case cases[] = {
      {"a shared folder with the sticky bit", 01777},
      {"a folder everyone may write", 0777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ScratchDirectory scratch;
    WriteBytes(kFile, std::string(300, 'o'));
    ASSERT_EQ(::chmod(kFile.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(".", c.folder_mode), 0);
    const std::optional<std::string> answer = RunAsNobody([] {
      testing::FaultyFileSystem files(RealFileSystem());
      const std::optional<std::string> failure =
          FailureOf([&] { ReplaceFile(files, kFile, kNew); });
      // Only this string comes back from RunAsNobody, so the descriptor check is folded into it:
      // the answer equals "saved" only if the save worked and nothing was left open.
      return failure.value_or("saved") + (files.open_descriptors().empty() ? "" : ", left open");
    });
    ASSERT_EQ(::chmod(".", 0755), 0);
    if (!answer) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(*answer, "saved");
    EXPECT_EQ(ReadFileBytes(kFile), kNew);
    struct stat status {};
    ASSERT_EQ(::stat(kFile.c_str(), &status), 0);
    // Still root's: switching to nobody takes root, so it was root that created the file.
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(PermissionBits(kFile), 0666u);
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
}

TEST(ReplaceFileTest, AFileWithASecondNameIsSavedUnderBoth) {
  ScratchDirectory scratch;
  WriteBytes(kFile, std::string(300, 'o'));
  ASSERT_EQ(::link(kFile.c_str(), "other.cfg"), 0);
  EXPECT_EQ(Replace(), std::nullopt);
  EXPECT_EQ(ReadFileBytes(kFile), kNew);
  // Both names share one inode. A rename would move only kFile to the new content and leave this
  // name with the 300 old bytes.
  EXPECT_EQ(ReadFileBytes("other.cfg"), kNew);
}

TEST(ReplaceFileTest, ASymbolicLinkStillLeadsToTheSavedFile) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::string file;                                        // where the content ends up
    bool exists;
  };
  const Case cases[] = {
      {{{kFile, "data/real.cfg"}}, "data/real.cfg", true},
      {{{kFile, "@/data/real.cfg"}}, "data/real.cfg", true},  // @ stands for the folder
      {{{kFile, "data/hop.cfg"}, {"data/hop.cfg", "../other/real.cfg"}}, "other/real.cfg", true},
      // An absolute target met in another folder is not taken as relative to it.
      {{{kFile, "data/hop.cfg"}, {"data/hop.cfg", "@/other/real.cfg"}}, "other/real.cfg", true},
      {{{kFile, "data/real.cfg"}}, "data/real.cfg", false},  // a dangling link
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    ASSERT_EQ(::mkdir("data", 0755), 0);
    ASSERT_EQ(::mkdir("other", 0755), 0);
    if (c.exists) {
      WriteBytes(c.file, kOld);
      ASSERT_EQ(::chmod(c.file.c_str(), 0640), 0);
    }
    for (auto [name, target] : c.links) {
      if (target.front() == '@') target = scratch.path() + target.substr(1);
      ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    }
    EXPECT_EQ(Replace(), std::nullopt) << "file " << c.file;
    for (auto [name, target] : c.links) {
      if (target.front() == '@') target = scratch.path() + target.substr(1);
      EXPECT_EQ(LinkTarget(name), target) << "link " << name;
    }
    EXPECT_EQ(ReadFileBytes(c.file), kNew) << "file " << c.file;
    if (c.exists) {
      EXPECT_EQ(PermissionBits(c.file), 0640u) << "file " << c.file;
    }
    for (const char* folder : {".", "data", "other"}) {
      for (const std::string& name : EntryNames(folder)) {
        EXPECT_NE(name.front(), '.') << "left behind: " << folder << "/" << name;
      }
    }
  }
}

TEST(ReplaceFileTest, ALinkThatLeadsInACircleFails) {
  ScratchDirectory scratch;
  ASSERT_EQ(::symlink("loop", kFile.c_str()), 0);
  ASSERT_EQ(::symlink(kFile.c_str(), "loop"), 0);
  EXPECT_EQ(Replace(), WordsOf(Failure::PathFileAccessError));
  EXPECT_EQ(LinkTarget(kFile), "loop");
}

TEST(ReplaceFileTest, AFileThatIsNotRegularIsNeitherOpenedNorWritten) {
  // Opening a FIFO for writing waits for a reader; a device is no settings file.
  for (const testing::SpecialFile& special : testing::SpecialFiles()) {
    SCOPED_TRACE(special.name);
    ScratchDirectory scratch;
    // Behind a link too: what the link leads to is what is written.
    const testing::MadeSpecialFile node(special.kind, "node");
    if (!node.made()) continue;  // a device node needs the right to make one
    ASSERT_EQ(::symlink("node", kFile.c_str()), 0);
    EXPECT_EQ(Replace(), WordsOf(Failure::PathFileAccessError));
    EXPECT_TRUE(node.Unchanged());
    EXPECT_EQ(node.Unread(), "");
    EXPECT_EQ(EntryNames("."), (std::vector<std::string>{kFile, "node"}));
  }
}

TEST(ReplaceFileTest, ADirectoryOfThatNameIsLeftAlone) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkdir(kFile.c_str(), 0755), 0);
  EXPECT_EQ(Replace(), WordsOf(Failure::PathFileAccessError));
  EXPECT_TRUE(EntryNames(kFile).empty());
  EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
}

TEST(ReplaceFileTest, AReadOnlyFileLoadsButIsNotSaved) {
  ScratchDirectory scratch;
  ASSERT_EQ(::chmod(".", 0777), 0);
  const std::string old = "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n";
  WriteBytes(kFile, old);
  ASSERT_EQ(::chmod(kFile.c_str(), 0444), 0);
  const std::optional<std::string> answer = RunAsNobody([] {
    Settings settings;
    std::optional<std::string> failure =
        FailureOf([&] { LoadSettings(settings, RealFileSystem()); });
    if (failure) return "load: " + *failure;
    failure = FailureOf([&] { SaveSettings(Settings{}, RealFileSystem()); });
    return settings[8] + " " + failure.value_or("saved");
  });
  if (!answer) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(*answer, "H " + WordsOf(Failure::PathFileAccessError));
  EXPECT_EQ(ReadFileBytes(kFile), old);
  EXPECT_EQ(PermissionBits(kFile), 0444u);
  EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
}

TEST(ReplaceFileTest, AWritableFileInAFolderThatRefusesNewFilesIsWrittenInPlace) {
  ScratchDirectory scratch;
  WriteBytes(kFile, std::string(300, 'o'));
  ASSERT_EQ(::chmod(kFile.c_str(), 0666), 0);
  // The file itself stays writable for all; only adding or renaming entries is refused. Root would
  // not be held back by these bits, so the save runs as nobody.
  ASSERT_EQ(::chmod(".", 0555), 0);
  const std::optional<std::string> answer = RunAsNobody([] {
    testing::FaultyFileSystem files(RealFileSystem());
    const std::optional<std::string> failure = FailureOf([&] { ReplaceFile(files, kFile, kNew); });
    return failure.value_or("saved") + (files.open_descriptors().empty() ? "" : ", left open");
  });
  ASSERT_EQ(::chmod(".", 0755), 0);
  if (!answer) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(*answer, "saved");
  EXPECT_EQ(ReadFileBytes(kFile), kNew);
  EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
}

TEST(ReplaceFileTest, ANewFileInAFolderThatRefusesItFails) {
  ScratchDirectory scratch;
  ASSERT_EQ(::chmod(".", 0555), 0);
  const std::optional<std::string> answer = RunAsNobody([] {
    return FailureOf([] { SaveSettings(Settings{}, RealFileSystem()); }).value_or("saved");
  });
  ASSERT_EQ(::chmod(".", 0755), 0);
  if (!answer) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(*answer, WordsOf(Failure::PathFileAccessError));
  EXPECT_TRUE(EntryNames(".").empty());
}

// Where the rename can't be done, or no new file can be made beside the old one, the old
// file itself is written; nothing is left beside it.
TEST(ReplaceFileTest, ARefusedRenameOrTemporaryFileSendsTheSaveInPlace) {
  struct Case {
    const char* call;
    int error;
  };
  // These are calls of the FileSystem interface. When "rename" fails, the temporary file has
  // already been made and must be removed again; when "create" fails, there is none.
  const Case cases[] = {
      {"rename", EBUSY},  {"rename", EXDEV},  {"rename", EPERM}, {"rename", EACCES},
      {"create", ENOSPC}, {"create", EDQUOT}, {"create", EPERM}, {"create", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::strerror(c.error));
    ScratchDirectory scratch;
    WriteBytes(kFile, std::string(300, 'o'));
    const ino_t before = InodeOf(kFile);
    testing::FaultyFileSystem files(RealFileSystem());
    files.FailEvery(c.call, c.error);
    EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, kNew); }), std::nullopt);
    EXPECT_EQ(ReadFileBytes(kFile), kNew);
    EXPECT_EQ(InodeOf(kFile), before) << "not written in place";
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
    EXPECT_TRUE(files.open_descriptors().empty());
  }
}

int FlagsOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = -1;
  // -1 covers both a file that can't be opened and a file system without such flags.
  if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}

bool SetFlagsOf(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  // Reads the flags back, as a file system may accept the call and still drop a flag it does not
  // keep.
  return set && FlagsOf(path) == flags;
}

// chattr attributes come along on the rename; where the new file can't be given them the
// old one is written in place, and keeps them.
TEST(ReplaceFileTest, ChattrAttributesAreCarriedOrTheSaveGoesInPlace) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "setting them fails" : "they are set");
    ScratchDirectory scratch;
    WriteBytes(kFile, kOld);
    const int old_flags = FlagsOf(kFile);
    // Setting flags replaces the whole set, so the file's existing ones are passed along with the
    // two new ones.
    const int wanted = old_flags | FS_NODUMP_FL | FS_NOATIME_FL;
    if (old_flags < 0 || !SetFlagsOf(kFile, wanted)) GTEST_SKIP() << "no chattr +dA here";
    const ino_t before = InodeOf(kFile);
    testing::FaultyFileSystem files(RealFileSystem());
    if (refused) files.FailEvery("setflags", EOPNOTSUPP);
    EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, kNew); }), std::nullopt);
    EXPECT_EQ(ReadFileBytes(kFile), kNew);
    // Both sides must agree: the inode stays the same when setting the flags is refused, and
    // changes when it is not.
    EXPECT_EQ(InodeOf(kFile) == before, refused);
    // Only the two flags set above are compared; the file system may manage others by itself.
    EXPECT_EQ(FlagsOf(kFile) & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL);
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
}

// Root may write a file whatever its permission bits; one that no one may write is the
// read-only file of the settings file's rules all the same.
TEST(ReplaceFileTest, AFileNoOneMayWriteIsNotSavedEvenByRoot) {
  for (const mode_t mode : {0444u, 0400u, 0555u, 0000u}) {
    SCOPED_TRACE(std::to_string(mode));
    ScratchDirectory scratch;
    WriteBytes(kFile, kOld);
    ASSERT_EQ(::chmod(kFile.c_str(), mode), 0);
    EXPECT_EQ(Replace(), WordsOf(Failure::PathFileAccessError));
    ASSERT_EQ(::chmod(kFile.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(kFile), kOld);
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
}

// The bytes are decided once the lock is held, from the file as it is then; nothing to
// write writes nothing, on a file the user may not write too.
TEST(ReplaceFileTest, TheNewBytesAreDecidedFromTheLockedFile) {
  ScratchDirectory scratch;
  WriteBytes(kFile, kOld);
  std::string seen;
  const NewBytes append = [&](int fd) -> std::optional<std::string> {
    seen.assign(64, '\0');
    // pread at offset 0 neither depends on the descriptor's position nor moves it. The 64 bytes
    // are ample for the 10 in kOld, and the resize below cuts the string to what was read, or to
    // nothing on an error.
    const ssize_t got = ::pread(fd, seen.data(), seen.size(), 0);
    seen.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return seen + "more\r\n";
  };
  EXPECT_EQ(FailureOf([&] { ReplaceFile(RealFileSystem(), kFile, append, {}); }), std::nullopt);
  EXPECT_EQ(seen, kOld);
  EXPECT_EQ(ReadFileBytes(kFile), kOld + "more\r\n");

  int asked = 0;
  const NewBytes nothing = [&](int fd) -> std::optional<std::string> {
    // The two kinds of call weigh differently, so the sum tells them apart: 1 + 100 = 101 means
    // once with a file and once without, while two calls of the same kind would give 2 or 200.
    asked += fd >= 0 ? 1 : 100;
    return std::nullopt;
  };
  ASSERT_EQ(::chmod(kFile.c_str(), 0444), 0);
  EXPECT_EQ(FailureOf([&] { ReplaceFile(RealFileSystem(), kFile, nothing, {}); }), std::nullopt);
  // With the file gone the callback gets -1, and as it gives no bytes, no file may be created.
  ASSERT_EQ(::unlink(kFile.c_str()), 0);
  EXPECT_EQ(FailureOf([&] { ReplaceFile(RealFileSystem(), kFile, nothing, {}); }), std::nullopt);
  EXPECT_EQ(asked, 101) << "asked with the file, then with none";
  EXPECT_TRUE(EntryNames(".").empty());
}

// Where creating through links is not allowed, a link to a missing file makes nothing,
// whether it dangles from the start or starts to meanwhile; a file that is there is
// still saved through a link.
TEST(ReplaceFileTest, ANewFileIsNeverMadeAtTheEndOfALinkWhereThatIsRefused) {
  const SaveRules no_links{{}, false};
  const NewBytes bytes = [](int) { return std::optional<std::string>(kNew); };
  ScratchDirectory scratch;
  ASSERT_EQ(::mkdir("data", 0755), 0);
  ASSERT_EQ(::symlink("data/real.cfg", kFile.c_str()), 0);
  testing::FaultyFileSystem files(RealFileSystem());
  EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, bytes, {}, no_links); }),
            WordsOf(Failure::PathFileAccessError));
  EXPECT_EQ(EntryNames("data"), std::vector<std::string>{});
  WriteBytes("data/real.cfg", kOld);
  EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, bytes, {}, no_links); }), std::nullopt);
  EXPECT_EQ(ReadFileBytes("data/real.cfg"), kNew);
}

// Another user's link put in the file's place in a sticky folder anyone may write, after
// the save looked and before it opens, is looked at again, and refused, not followed by
// the kernel.
TEST(ReplaceFileTest, ALinkSwappedInBeforeTheOpenIsJudgedAsAnyLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root";
  ScratchDirectory scratch;
  ASSERT_EQ(::chmod(".", 01777), 0);
  WriteBytes(kFile, kOld);
  WriteBytes("outside.cfg", kOld);
  // A second name: a save of it would be written in place, through the link.
  ASSERT_EQ(::link("outside.cfg", "second.cfg"), 0);
  testing::FaultyFileSystem files(RealFileSystem());
  files.BeforeFirst("open-write", [] {
    ASSERT_EQ(::symlink("outside.cfg", "swapped"), 0);
    ASSERT_EQ(::lchown("swapped", testing::kNobody, testing::kNobody), 0);
    ASSERT_EQ(::rename("swapped", kFile.c_str()), 0);
  });
  EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, kNew); }),
            WordsOf(Failure::PathFileAccessError));
  EXPECT_EQ(ReadFileBytes("outside.cfg"), kOld);
}

// The old file is kept (the backup) only once the save is known to be possible, from
// the locked descriptor; a refusal there writes nothing.
TEST(ReplaceFileTest, TheOldFileIsOfferedUnderTheLockOnlyToASaveThatCanBeMade) {
  const NewBytes bytes = [](int) { return std::optional<std::string>(kNew); };
  struct Case {
    mode_t mode;
    bool keep;  // what the keeper answers
    bool offered;
    std::optional<std::string> failure;
    std::string content;
  };
  const Case cases[] = {
      {0644, true, true, std::nullopt, kNew},
      {0644, false, true, std::nullopt, kOld},
      {0444, true, false, WordsOf(Failure::PathFileAccessError), kOld},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    WriteBytes(kFile, kOld);
    ASSERT_EQ(::chmod(kFile.c_str(), c.mode), 0);
    bool offered = false;
    const SaveRules rules{[&](int folder, const std::string& name, int fd, const struct stat& old) {
                            offered = true;
                            EXPECT_EQ(folder, AT_FDCWD);
                            EXPECT_EQ(name, kFile);
                            std::string read(kOld.size(), '\0');
                            EXPECT_EQ(::pread(fd, read.data(), read.size(), 0),
                                      static_cast<ssize_t>(kOld.size()));
                            EXPECT_EQ(read, kOld);
                            EXPECT_EQ(old.st_size, static_cast<off_t>(kOld.size()));
                            // Another open of the file finds it locked.
                            const int other = ::open(kFile.c_str(), O_RDONLY | O_CLOEXEC);
                            EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), -1);
                            ::close(other);
                            return c.keep;
                          },
                          true};
    testing::FaultyFileSystem files(RealFileSystem());
    EXPECT_EQ(FailureOf([&] { ReplaceFile(files, kFile, bytes, {}, rules); }), c.failure);
    EXPECT_EQ(offered, c.offered) << std::oct << c.mode;
    EXPECT_EQ(ReadFileBytes(kFile), c.content);
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{kFile});
  }
}

// Temporary files of the program's naming that no run holds locked are removed by the
// next save, whatever process id they name (a pid of another namespace may be a live one
// here); a locked one, and any other name, stay.
TEST(ReplaceFileTest, TheNextSaveRemovesTheTemporaryFilesNoRunHolds) {
  ScratchDirectory scratch;
  WriteBytes(kFile, kOld);
  const auto temporary = [&](std::uint32_t process, const char* rest) {
    char name[64];
    std::snprintf(name, sizeof name, ".%s.%x%s", kFile.c_str(), process, rest);
    return std::string(name);
  };
  const auto own = static_cast<std::uint32_t>(::getpid());
  const std::vector<std::string> removed = {temporary(own, "-0"), temporary(own, "-17"),
                                            temporary(1, "-3")};
  std::vector<std::string> kept = {
      temporary(own, "-1"),  // held by a run still going
      temporary(own, "-x"),     temporary(own, ""),     ".OTHER.CFG.1-0",
      temporary(own, "-0.bak"), temporary(own, "-007"),
  };
  for (const std::string& file : removed) WriteBytes(file, "left over");
  for (const std::string& file : kept) WriteBytes(file, "kept");
  const int held = ::open(kept[0].c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_EQ(::mkdir(temporary(own, "-2").c_str(), 0755), 0);
  kept.push_back(temporary(own, "-2"));  // not a file
  EXPECT_EQ(Replace(), std::nullopt);
  ::close(held);
  EXPECT_EQ(ReadFileBytes(kFile), kNew);
  kept.push_back(kFile);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(EntryNames("."), kept);
}

// Every name a temporary file of this run could take is taken by others (folders here,
// which no clean-up removes): the file is written in place, and theirs are left alone.
TEST(ReplaceFileTest, TemporaryNamesAllTakenByOthersSaveInPlace) {
  ScratchDirectory scratch;
  WriteBytes(kFile, kOld);
  const auto own = static_cast<std::uint32_t>(::getpid());
  std::vector<std::string> entries = {kFile};
  for (std::uint32_t attempt = 0; attempt < 1000; ++attempt) {
    entries.push_back(TemporaryName(kFile, {own, attempt}));
    ASSERT_EQ(::mkdir(entries.back().c_str(), 0755), 0);
  }
  EXPECT_EQ(Replace(), std::nullopt);
  EXPECT_EQ(ReadFileBytes(kFile), kNew);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(EntryNames("."), entries);
}

// The temporary name is read back as it was made, and only that spelling is one.
TEST(TemporaryNameTest, ANameMadeIsReadBackAndNoOtherIs) {
  const TemporaryMaker makers[] = {{0, 0}, {1, 17}, {0xdeadbeef, 4294967295u}, {0x7fffffff, 10}};
  for (const std::string target : {"DORNAKE.CFG", "data/DORNAKE.CFG", "/srv/shop/real.cfg"}) {
    for (const TemporaryMaker& maker : makers) {
      const std::string path = TemporaryName(target, maker);
      EXPECT_EQ(DirectoryOf(path), DirectoryOf(target)) << path;
      EXPECT_EQ(TemporaryMakerOf(BaseNameOf(path), target), maker) << path;
      EXPECT_EQ(TemporaryMakerOf(BaseNameOf(path) + "x", target), std::nullopt) << path;
      EXPECT_EQ(TemporaryMakerOf(BaseNameOf(path), target + "x"), std::nullopt) << path;
    }
  }
  for (const char* other : {".DORNAKE.CFG.1f-", ".DORNAKE.CFG.-1", ".DORNAKE.CFG.1F-0",
                            ".DORNAKE.CFG.01-0", ".DORNAKE.CFG.1-00", ".DORNAKE.CFG.100000000-0",
                            ".DORNAKE.CFG.1-+1", ".DORNAKE.CFG.1-4294967296", "DORNAKE.CFG.1-0"}) {
    EXPECT_EQ(TemporaryMakerOf(other, "DORNAKE.CFG"), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace dornake
