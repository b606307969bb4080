#include "setup/file/file_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/testing/failure_words.h"
#include "setup/file/settings_file.h"
#include "setup/testing/faulty_file_system.h"
#include "setup/testing/scratch_directory.h"

// A fault at every file call of a load and a save in turn, with each error the system
// can give: the run ends with the right words, the file holds the old content or the
// new, whole, no temporary file remains and no file stays open.
namespace dornake {
namespace {

using testing::EntryNames;
using testing::FailureOf;
using testing::FaultyFileSystem;
using testing::ReadFileBytes;
using testing::ScratchDirectory;
using testing::WordsOf;
using testing::WriteBytes;

const std::string kFile(SettingsFileName);

// How a step takes a failing call.
enum class Treatment {
  OpenToRead,   // opening the file to load it
  Transfer,     // reading, writing, flushing and closing after writing
  BesideBytes,  // writing the new file beside an old one: if no room, write in place
  OpenToWrite,  // opening the file to save it
  Create,       // creating it when there is none
  Beside,       // creating the new file beside an old one: if refused, write in place
  BesideNamed,  // the new file's name looked at once it is locked: if gone, another name
  NewNamed,     // the same for a new file where there was none
  Inspect,      // the other calls of a save
  Find,         // looking for the file: if it seems missing, a new one is made
  Owner,        // handing the new file to the old owner: if refused, write in place
  Attributes,   // carrying the old file's attributes over: if it fails, write in place
  Rename,       // renaming the new file over the old: made again when interrupted; if
                // refused (a mount point, a folder that refuses it), write in place
  RenameNew,    // renaming a new file to the name: made again when interrupted
  Folder,       // opening a folder on the way to the file: made again when interrupted
  Lock,         // taking a lock: tried again while another holds one in the way
  Ignored,      // closing a file that was only read or asked about, flushing the folder
};

// The failure each treatment ends a run with; kOn where the call is made again, or the
// failure does not stop the step.
struct ErrorWords {
  int error;
  const char* name;
  std::optional<Failure> open_to_read, transfer, open_to_write, create, inspect;
};

constexpr std::optional<Failure> kOn;
constexpr Failure kNotFound = Failure::FileNotFound, kIo = Failure::DeviceIoError,
                  kFull = Failure::DiskFull, kTooMany = Failure::TooManyFiles,
                  kDenied = Failure::PermissionDenied, kNotReady = Failure::DiskNotReady,
                  kMedia = Failure::DiskMediaError, kAccess = Failure::PathFileAccessError,
                  kNoPath = Failure::PathNotFound;

const ErrorWords kErrors[] = {
    {EINTR, "EINTR", kOn, kOn, kOn, kOn, kIo},
    {ENOENT, "ENOENT", kNotFound, kIo, kNoPath, kNoPath, kNoPath},
    {ENOTDIR, "ENOTDIR", kNotFound, kIo, kNoPath, kNoPath, kNoPath},
    {EACCES, "EACCES", kAccess, kAccess, kAccess, kAccess, kAccess},
    {EPERM, "EPERM", kAccess, kAccess, kAccess, kAccess, kAccess},
    {EISDIR, "EISDIR", kAccess, kAccess, kAccess, kAccess, kAccess},
    {EROFS, "EROFS", kDenied, kDenied, kDenied, kDenied, kDenied},
    {ETXTBSY, "ETXTBSY", kDenied, kDenied, kDenied, kDenied, kDenied},
    {EMFILE, "EMFILE", kNotFound, kIo, kTooMany, kTooMany, kTooMany},
    {ENFILE, "ENFILE", kNotFound, kIo, kTooMany, kTooMany, kTooMany},
    {ENOSPC, "ENOSPC", kFull, kFull, kFull, kTooMany, kFull},
    {EDQUOT, "EDQUOT", kFull, kFull, kFull, kTooMany, kFull},
    {EIO, "EIO", kIo, kIo, kIo, kIo, kIo},
    {ENOMEDIUM, "ENOMEDIUM", kNotReady, kNotReady, kNotReady, kNotReady, kNotReady},
    {EMEDIUMTYPE, "EMEDIUMTYPE", kMedia, kMedia, kMedia, kMedia, kMedia},
    {ENXIO, "ENXIO", kNotFound, kIo, kAccess, kAccess, kIo},
};

// The words the run ends with, or nullopt when it goes on to success.
std::optional<std::string> Expected(Treatment treatment, const ErrorWords& e) {
  std::optional<Failure> words;
  switch (treatment) {
    case Treatment::OpenToRead:
      words = e.open_to_read;
      break;
    case Treatment::Transfer:
      words = e.transfer;
      break;
    case Treatment::OpenToWrite:
      words = e.open_to_write;
      break;
    case Treatment::Create:
      words = e.create;
      break;
    case Treatment::Beside:
      words = e.error == EACCES || e.error == EPERM || e.error == ENOSPC || e.error == EDQUOT
                  ? kOn
                  : e.open_to_write;
      break;
    case Treatment::BesideNamed:
      words = e.error == ENOENT || e.error == EACCES || e.error == EPERM || e.error == ENOSPC ||
                      e.error == EDQUOT || e.error == EINTR
                  ? kOn
                  : e.open_to_write;
      break;
    case Treatment::NewNamed:
      words = e.error == ENOENT || e.error == EINTR ? kOn : e.create;
      break;
    case Treatment::BesideBytes:
      words = e.error == ENOSPC || e.error == EDQUOT ? kOn : e.transfer;
      break;
    case Treatment::RenameNew:
    case Treatment::Folder:
      words = e.error == EINTR ? kOn : e.inspect;
      break;
    case Treatment::Lock:
      words = e.error == EACCES || e.error == EINTR ? kOn : e.open_to_write;
      break;
    case Treatment::Find:
      words = e.error == ENOENT ? kOn : e.inspect;
      break;
    case Treatment::Owner:
      words = e.error == EPERM ? kOn : e.inspect;
      break;
    case Treatment::Rename:
      words = e.error == EINTR || e.error == EACCES || e.error == EPERM ? kOn : e.inspect;
      break;
    case Treatment::Inspect:
      words = e.inspect;
      break;
    case Treatment::Attributes:
    case Treatment::Ignored:
      break;
  }
  if (!words) return std::nullopt;
  return WordsOf(*words);
}

struct Step {
  std::string call;
  Treatment treatment;
};

struct Scenario {
  std::string name;
  std::function<void()> prepare;  // in a fresh working directory
  std::vector<Step> steps;        // every call the operation makes when nothing fails
  std::function<std::optional<std::string>(FaultyFileSystem&)> run;
  // What the file holds afterwards: after a failure, after a success.
  std::string old_content, new_content;
};

const Settings kSaved{{"Smith, Jones & Co", "12 Main St", "Bradenton", "FL 34208", "(941) 555-0100",
                       "1001", ".07", "Smith & Jones"}};
const std::string kOldFile = "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nan old ninth line\r\n";
const Settings kOldSettings{{"A", "B", "C", "D", "E", "F", "G", "H"}};

std::optional<std::string> Save(FaultyFileSystem& files) {
  return FailureOf([&] { SaveSettings(kSaved, files); });
}

std::optional<std::string> Load(FaultyFileSystem& files) {
  Settings settings;
  std::optional<std::string> failure = FailureOf([&] { LoadSettings(settings, files); });
  if (!failure && settings != kOldSettings) return "<loaded the wrong settings>";
  return failure;
}

std::vector<Scenario> Scenarios() {
  const std::string saved = SavedBytes(kSaved);
  // The flush of the folder after the rename: the rename stands whatever it gives.
  const Step folder_steps[] = {{"open-folder", Treatment::Ignored},
                               {"fsync", Treatment::Ignored},
                               {"close", Treatment::Ignored}};
  // The folder's own attributes, and the folder's names for temporary files left over: a
  // failure only means nothing is known of them.
  std::vector<Step> save_steps{
      {"open-write", Treatment::OpenToWrite},
      {"fcntl", Treatment::Lock},
      {"flock", Treatment::Lock},
      {"fstat", Treatment::Inspect},
      {"stat", Treatment::Find},
      {"readdir", Treatment::Ignored},
      {"open-folder", Treatment::Ignored},
      {"getflags", Treatment::Ignored},
      {"close", Treatment::Ignored},
      {"create", Treatment::Beside},
      {"flock", Treatment::Ignored},
      {"lstat", Treatment::BesideNamed},
      {"fstat", Treatment::Beside},
      {"dup", Treatment::Beside},
      {"fchown", Treatment::Owner},
      {"fchmod", Treatment::Inspect},
      {"flistxattr", Treatment::Attributes},
      {"flistxattr", Treatment::Attributes},
      {"getflags", Treatment::Attributes},
      {"getflags", Treatment::Attributes},
      {"write", Treatment::BesideBytes},
      {"fsync", Treatment::BesideBytes},
      {"close", Treatment::BesideBytes},
      {"rename", Treatment::Rename},
      {"close", Treatment::Ignored},  // the new file's lock
  };
  save_steps.insert(save_steps.end(), std::begin(folder_steps), std::end(folder_steps));
  save_steps.push_back({"close", Treatment::Ignored});  // the old file, and its lock
  std::vector<Step> over_old{{"lstat", Treatment::Find}};
  over_old.insert(over_old.end(), std::begin(save_steps), std::end(save_steps));
  // The link's folder is opened once, and the file named within it from then on; it is
  // closed last.
  std::vector<Step> through_link{{"lstat", Treatment::Find},
                                 {"readlink", Treatment::Inspect},
                                 {"open-folder", Treatment::Folder},
                                 {"lstat", Treatment::Find}};
  through_link.insert(through_link.end(), std::begin(save_steps), std::end(save_steps));
  through_link.push_back({"close", Treatment::Ignored});

  std::vector<Step> new_file{
      {"lstat", Treatment::Find},         {"readdir", Treatment::Ignored},
      {"create", Treatment::Create},      {"flock", Treatment::Ignored},
      {"lstat", Treatment::NewNamed},     {"fstat", Treatment::Create},
      {"dup", Treatment::Create},         {"write", Treatment::Transfer},
      {"fsync", Treatment::Transfer},     {"close", Treatment::Transfer},
      {"renameat2", Treatment::RenameNew}, {"close", Treatment::Ignored}};
  new_file.insert(new_file.end(), std::begin(folder_steps), std::end(folder_steps));

  // A name that can't be looked at is opened all the same, and the open says why.
  std::vector<Step> load_reads{{"stat", Treatment::Ignored},
                               {"open-read", Treatment::OpenToRead},
                               {"fstat", Treatment::Transfer}};
  // 22 bytes, three at a time, and the read that finds the end.
  for (int read = 0; read < 9; ++read) load_reads.push_back({"read", Treatment::Transfer});
  load_reads.push_back({"close", Treatment::Ignored});

  // A file with a second name is written in place, after a lock and a check that the
  // name still leads to the file locked.
  const std::vector<Step> in_place_opening{
      {"lstat", Treatment::Find},        {"open-write", Treatment::OpenToWrite},
      {"fcntl", Treatment::Lock},        {"flock", Treatment::Lock},
      {"fstat", Treatment::Inspect},     {"stat", Treatment::Find},
      {"readdir", Treatment::Ignored},   {"getrlimit", Treatment::Ignored},
      {"fallocate", Treatment::Transfer},
      {"read", Treatment::Transfer},     {"pwrite", Treatment::Transfer},
      {"fsync", Treatment::Transfer}};
  std::vector<Step> grows = in_place_opening;
  grows.push_back({"close", Treatment::Ignored});
  std::vector<Step> shrinks = in_place_opening;
  shrinks.insert(shrinks.end(), {{"ftruncate", Treatment::Transfer},
                                 {"fsync", Treatment::Ignored},
                                 {"close", Treatment::Ignored}});
  const std::string long_old = kOldFile + std::string(300, 'x') + "\r\n";

  return {
      {"save in place, the file growing",
       [] {
         WriteBytes(kFile, kOldFile);
         ASSERT_EQ(::link(kFile.c_str(), "second.cfg"), 0);
       },
       grows, Save, kOldFile, saved},
      {"save in place, the file shrinking",
       [long_old] {
         WriteBytes(kFile, long_old);
         ASSERT_EQ(::link(kFile.c_str(), "second.cfg"), 0);
       },
       shrinks, Save, long_old, saved},
      {"save over an old file", [] { WriteBytes(kFile, kOldFile); }, over_old, Save, kOldFile,
       saved},
      {"save a new file", [] {}, new_file, Save, std::string(testing::kUnreadable), saved},
      {"save through a link",
       [] {
         ASSERT_EQ(::mkdir("data", 0755), 0);
         WriteBytes("data/real.cfg", kOldFile);
         ASSERT_EQ(::symlink("data/real.cfg", kFile.c_str()), 0);
       },
       through_link, Save, kOldFile, saved},
      {"load",
       [] { WriteBytes(kFile, kOldFile); },
       {{"stat", Treatment::Ignored},
        {"open-read", Treatment::OpenToRead},
        {"fstat", Treatment::Transfer},
        {"read", Treatment::Transfer},
        {"close", Treatment::Ignored}},
       Load,
       kOldFile,
       kOldFile},
      {"load in short reads, to the end",
       [] { WriteBytes(kFile, kOldFile.substr(0, kOldFile.find("H") + 1)); }, load_reads,
       [](FaultyFileSystem& files) {
         files.LimitReads(3);
         return Load(files);
       },
       kOldFile.substr(0, kOldFile.find("H") + 1), kOldFile.substr(0, kOldFile.find("H") + 1)},
  };
}

std::vector<std::string> LeftBehind() {
  std::vector<std::string> left;
  for (const std::string folder : {".", "data"}) {
    if (::access(folder.c_str(), F_OK) != 0) continue;
    for (const std::string& name : EntryNames(folder)) {
      if (name.front() == '.') left.push_back(folder + "/" + name);
    }
  }
  return left;
}

TEST(FileFailureTest, EveryOperationMakesTheCallsItIsTestedWith) {
  for (const Scenario& scenario : Scenarios()) {
    ScratchDirectory scratch;
    scenario.prepare();
    FaultyFileSystem files(RealFileSystem());
    EXPECT_EQ(scenario.run(files), std::nullopt) << scenario.name;
    std::vector<std::string> expected;
    for (const Step& step : scenario.steps) expected.push_back(step.call);
    EXPECT_EQ(files.calls(), expected) << scenario.name;
    EXPECT_EQ(ReadFileBytes(kFile), scenario.new_content) << scenario.name;
  }
}

TEST(FileFailureTest, AFaultAtAnyCallEndsInItsWordsWithTheFileWhole) {
  for (const Scenario& scenario : Scenarios()) {
    for (std::size_t call = 1; call <= scenario.steps.size(); ++call) {
      const Step& step = scenario.steps[call - 1];
      for (const ErrorWords& error : kErrors) {
        SCOPED_TRACE(scenario.name + ", " + error.name + " at call " + std::to_string(call) + " (" +
                     step.call + ")");
        ScratchDirectory scratch;
        scenario.prepare();
        FaultyFileSystem files(RealFileSystem());
        files.FailCall(call, error.error);
        const std::optional<std::string> outcome = scenario.run(files);
        const std::optional<std::string> expected = Expected(step.treatment, error);
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(ReadFileBytes(kFile), outcome ? scenario.old_content : scenario.new_content);
        // A name that seems gone once locked is passed over, its file left unlocked for
        // the next run's clean-up.
        const bool passed_over =
            error.error == ENOENT &&
            (step.treatment == Treatment::BesideNamed || step.treatment == Treatment::NewNamed);
        EXPECT_EQ(LeftBehind().size(), passed_over ? 1u : 0u);
        EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
      }
    }
  }
}

TEST(FileFailureTest, AFaultWhileWritingInPlaceEndsInItsWordsWithTheOldFileWhole) {
  // The folder refuses the new file; the old one is written through, the old bytes that
  // are overwritten kept to be put back.
  const std::vector<std::string> opening{"lstat", "open-write",  "fcntl",    "flock",
                                         "fstat", "stat",        "readdir",  "open-folder",
                                         "getflags", "close",    "create"};
  struct Layout {
    const char* name;
    std::string old_content;
    std::vector<std::string> writing;  // the calls after the refused create
    std::size_t harmless;              // the last calls, made once the content is on the disk
  };
  const Layout layouts[] = {
      {"the file grows",
       kOldFile,
       {"getrlimit", "fallocate", "read", "pwrite", "fsync", "close"},
       1},
      {"the file shrinks",
       kOldFile + std::string(200, 'x') + "\r\n",
       {"getrlimit", "fallocate", "read", "pwrite", "fsync", "ftruncate", "fsync", "close"},
       2},
  };
  struct Case {
    int error;
    std::string words;
  };
  const Case cases[] = {{EIO, WordsOf(Failure::DeviceIoError)},
                        {ENOSPC, WordsOf(Failure::DiskFull)},
                        {EFBIG, WordsOf(Failure::DiskFull)},
                        {EDQUOT, WordsOf(Failure::DiskFull)},
                        {EROFS, WordsOf(Failure::PermissionDenied)}};
  for (const Layout& layout : layouts) {
    std::vector<std::string> calls = opening;
    calls.insert(calls.end(), layout.writing.begin(), layout.writing.end());
    for (std::size_t call = opening.size() + 1; call <= calls.size(); ++call) {
      // A size limit that can't be asked is none.
      const bool harmless = calls[call - 1] == "getrlimit" || call > calls.size() - layout.harmless;
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(layout.name) + ": " + c.words + " at " + calls[call - 1] + " (" +
                     std::to_string(call) + ")");
        ScratchDirectory scratch;
        WriteBytes(kFile, layout.old_content);
        FaultyFileSystem files(RealFileSystem());
        files.FailCall(opening.size(), EACCES);
        files.FailCall(call, c.error);
        const std::optional<std::string> outcome = Save(files);
        EXPECT_EQ(outcome, harmless ? std::nullopt : std::optional(c.words));
        EXPECT_EQ(ReadFileBytes(kFile), harmless ? SavedBytes(kSaved) : layout.old_content);
        EXPECT_EQ(std::vector<std::string>(files.calls().begin(),
                                           files.calls().begin() + static_cast<long>(call)),
                  std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(call)));
        EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
        EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace dornake
