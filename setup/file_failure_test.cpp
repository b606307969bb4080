#include "setup/file_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "setup/settings_file.h"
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
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

const std::string kFile(SettingsFileName);

// How a step takes a failing call.
enum class Treatment {
  OpenToRead,   // opening the file to load it
  Transfer,     // reading, writing, flushing and closing after writing
  OpenToWrite,  // opening the file to save it
  Create,       // creating it when there is none
  Beside,       // creating the new file beside an old one: if refused, write in place
  Inspect,      // the other calls of a save
  Find,         // looking for the file: if it seems missing, a new one is made
  Owner,        // handing the new file to the old owner: if refused, write in place
  Ignored,      // closing a file that was only read or asked about
};

// "" where the call is made again, or the failure does not stop the step.
struct ErrorWords {
  int error;
  const char* name;
  std::string_view open_to_read, transfer, open_to_write, create, inspect;
};

const ErrorWords kErrors[] = {
    {EINTR, "EINTR", "", "", "", "", "Device I/O error"},
    {ENOENT, "ENOENT", "File not found", "Device I/O error", "Path not found", "Path not found",
     "Path not found"},
    {ENOTDIR, "ENOTDIR", "File not found", "Device I/O error", "Path not found", "Path not found",
     "Path not found"},
    {EACCES, "EACCES", "Path/File access error", "Path/File access error", "Path/File access error",
     "Path/File access error", "Path/File access error"},
    {EPERM, "EPERM", "Path/File access error", "Path/File access error", "Path/File access error",
     "Path/File access error", "Path/File access error"},
    {EISDIR, "EISDIR", "Path/File access error", "Path/File access error", "Path/File access error",
     "Path/File access error", "Path/File access error"},
    {EROFS, "EROFS", "Permission denied", "Permission denied", "Permission denied",
     "Permission denied", "Permission denied"},
    {ETXTBSY, "ETXTBSY", "Permission denied", "Permission denied", "Permission denied",
     "Permission denied", "Permission denied"},
    {EMFILE, "EMFILE", "File not found", "Device I/O error", "Too many files", "Too many files",
     "Too many files"},
    {ENFILE, "ENFILE", "File not found", "Device I/O error", "Too many files", "Too many files",
     "Too many files"},
    {ENOSPC, "ENOSPC", "Disk full", "Disk full", "Disk full", "Too many files", "Disk full"},
    {EDQUOT, "EDQUOT", "Disk full", "Disk full", "Disk full", "Too many files", "Disk full"},
    {EIO, "EIO", "Device I/O error", "Device I/O error", "Device I/O error", "Device I/O error",
     "Device I/O error"},
    {ENOMEDIUM, "ENOMEDIUM", "Disk not ready", "Disk not ready", "Disk not ready", "Disk not ready",
     "Disk not ready"},
    {EMEDIUMTYPE, "EMEDIUMTYPE", "Disk-media error", "Disk-media error", "Disk-media error",
     "Disk-media error", "Disk-media error"},
    {ENXIO, "ENXIO", "File not found", "Device I/O error", "Path/File access error",
     "Path/File access error", "Device I/O error"},
};

// The words the run ends with, or nullopt when it goes on to success.
std::optional<std::string> Expected(Treatment treatment, const ErrorWords& e) {
  std::string_view words;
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
      words = e.error == EACCES || e.error == EPERM ? "" : e.open_to_write;
      break;
    case Treatment::Find:
      words = e.error == ENOENT ? "" : e.inspect;
      break;
    case Treatment::Owner:
      words = e.error == EPERM ? "" : e.inspect;
      break;
    case Treatment::Inspect:
      words = e.inspect;
      break;
    case Treatment::Ignored:
      break;
  }
  if (words.empty()) return std::nullopt;
  return std::string(words);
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
  const Step save_steps[] = {
      {"open-write", Treatment::OpenToWrite}, {"fstat", Treatment::Inspect},
      {"create", Treatment::Beside},          {"fchown", Treatment::Owner},
      {"fchmod", Treatment::Inspect},         {"close", Treatment::Ignored},
      {"write", Treatment::Transfer},         {"fsync", Treatment::Transfer},
      {"close", Treatment::Transfer},         {"rename", Treatment::Inspect},
  };
  std::vector<Step> over_old{{"lstat", Treatment::Find}};
  over_old.insert(over_old.end(), std::begin(save_steps), std::end(save_steps));
  std::vector<Step> through_link{
      {"lstat", Treatment::Find}, {"readlink", Treatment::Inspect}, {"lstat", Treatment::Find}};
  through_link.insert(through_link.end(), std::begin(save_steps), std::end(save_steps));

  std::vector<Step> load_reads{{"open-read", Treatment::OpenToRead}};
  // 22 bytes, three at a time, and the read that finds the end.
  for (int read = 0; read < 9; ++read) load_reads.push_back({"read", Treatment::Transfer});
  load_reads.push_back({"close", Treatment::Ignored});

  return {
      {"save over an old file", [] { WriteBytes(kFile, kOldFile); }, over_old, Save, kOldFile,
       saved},
      {"save a new file",
       [] {},
       {{"lstat", Treatment::Find},
        {"create", Treatment::Create},
        {"write", Treatment::Transfer},
        {"fsync", Treatment::Transfer},
        {"close", Treatment::Transfer},
        {"rename", Treatment::Inspect}},
       Save,
       "<unreadable>",
       saved},
      {"save through a link",
       [] {
         ASSERT_EQ(::mkdir("data", 0755), 0);
         WriteBytes("data/real.cfg", kOldFile);
         ASSERT_EQ(::symlink("data/real.cfg", kFile.c_str()), 0);
       },
       through_link, Save, kOldFile, saved},
      {"load",
       [] { WriteBytes(kFile, kOldFile); },
       {{"open-read", Treatment::OpenToRead},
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
    EXPECT_EQ(ReadBytes(kFile), scenario.new_content) << scenario.name;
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
        EXPECT_EQ(ReadBytes(kFile), outcome ? scenario.old_content : scenario.new_content);
        EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
        EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
      }
    }
  }
}

TEST(FileFailureTest, AFaultWhileWritingInPlaceEndsInItsWords) {
  // The folder refuses the new file; the old one is written through.
  const std::vector<std::string> in_place{"lstat", "open-write", "fstat", "create",
                                          "write", "ftruncate",  "fsync", "close"};
  for (std::size_t call = 5; call <= in_place.size(); ++call) {
    struct Case {
      int error;
      std::string words;
    };
    for (const Case& c : {Case{EIO, "Device I/O error"}, Case{ENOSPC, "Disk full"},
                          Case{EROFS, "Permission denied"}}) {
      SCOPED_TRACE(c.words + " at " + in_place[call - 1]);
      ScratchDirectory scratch;
      WriteBytes(kFile, kOldFile);
      FaultyFileSystem files(RealFileSystem());
      files.FailCall(4, EACCES);
      files.FailCall(call, c.error);
      EXPECT_EQ(Save(files), c.words);
      EXPECT_EQ(
          std::vector<std::string>(files.calls().begin(),
                                   files.calls().begin() + static_cast<long>(call)),
          std::vector<std::string>(in_place.begin(), in_place.begin() + static_cast<long>(call)));
      EXPECT_TRUE(files.open_descriptors().empty()) << "a file was left open";
      EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace dornake
