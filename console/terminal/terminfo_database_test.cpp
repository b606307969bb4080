/*
 * Runs the terminfo search against files written to a temporary directory and checks which entry
 * it gives. Each entry carries its own number of colours, so the number that comes back tells
 * which folder supplied it. The lookups go through a wrapper around the real file calls that
 * records paths, counts reads and open descriptors, and fails or shortens calls on demand. That
 * state lasts through a test, so one that makes several lookups resets what it depends on between
 * them.
 */
#include "console/terminal/terminfo_database.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/terminal/terminfo_file.h"
#include "console/testing/terminfo_bytes.h"
#include "testing/temp_directory.h"

namespace dornake {
namespace {

using testing::SampleTerminfo;
using testing::TempDirectory;

// The real calls, with the paths opened written down, an error in place of chosen calls,
// and reads cut to a few bytes.
class RecordingFiles final : public TerminfoFiles {
 public:
  int Open(const std::string& path) override {
    opened.push_back(path);
    // The path is recorded before this, so an open made to fail still counts as tried, but it adds
    // nothing to open_files.
    if (open_error != 0 && path.find(fail_path) != std::string::npos) {
      errno = open_error;
      return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ++open_files;
    return fd;
  }
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override {
    ++reads;
    // The count goes up before the comparison, so a failing_read of 0 matches no call. A chosen
    // read fails once: when the caller tries again, the count has moved past it.
    if (reads == failing_read) {
      errno = read_error;
      return -1;
    }
    return ::read(fd, buffer.data(), std::min(buffer.size(), read_chunk));
  }
  int Close(int fd) override {
    --open_files;
    return ::close(fd);
  }

  std::vector<std::string> opened;
  int open_files = 0;
  std::string fail_path;
  int open_error = 0;
  int reads = 0;
  int failing_read = 0;
  int read_error = 0;
  // More than the largest buffer the search passes, so reads are not shortened until a test lowers
  // it.
  std::size_t read_chunk = 1 << 20;
};

// A folder of terminfo folders; each entry named "tst" holds its own number of colours.
class TerminfoDatabaseTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) const { return temp_.File(name); }
  void Entry(const std::string& path, int colors) const {
    const std::vector<std::uint8_t> bytes = SampleTerminfo(colors).Bytes();
    temp_.Write(path, std::string(bytes.begin(), bytes.end()));
  }
  void Garbage(const std::string& path) const { temp_.Write(path, "not an entry"); }
  // The colours of the entry found, 0 for none.
  int Found(const TerminfoPlaces& places, const std::string& term = "tst") {
    // 0 stands for no entry, so the entries written here need a colour count other than 0.
    const std::optional<TerminfoEntry> entry = FindTerminfo(term, places, files_);
    EXPECT_EQ(files_.open_files, 0) << "a descriptor left open";
    return entry ? entry->numbers.at("colors") : 0;
  }

  TempDirectory temp_;
  RecordingFiles files_;
};

TEST_F(TerminfoDatabaseTest, TheFoldersAreSearchedAsNcursesSearchesThem) {
  const std::vector<std::string> system{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  const auto with_system = [&](std::vector<std::string> folders) {
    folders.insert(folders.end(), system.begin(), system.end());
    return folders;
  };
  struct Case {
    TerminfoPlaces places;
    std::vector<std::string> folders;
  };
  // "/a::/b:" splits into "/a", an empty element, "/b" and another empty one after the last colon;
  // both empty ones become the default folder, and repeats are kept. An empty TERMINFO or
  // TERMINFO_DIRS adds nothing, as if unset.
  const Case cases[] = {
      {{}, system},
      {{"/ti", "/a:/b", "/home/u"}, with_system({"/ti", "/home/u/.terminfo", "/a", "/b"})},
      {{"", "", std::nullopt}, system},
      {{std::nullopt, "/a::/b:", std::nullopt},
       with_system({"/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"})},
      {{std::nullopt, ":", "/"},
       with_system({"//.terminfo", "/usr/share/terminfo", "/usr/share/terminfo"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminfoFolders(c.places), c.folders)
        << "TERMINFO=" << c.places.terminfo.value_or("(unset)")
        << " TERMINFO_DIRS=" << c.places.terminfo_dirs.value_or("(unset)")
        << " HOME=" << c.places.home.value_or("(unset)");
  }
}

TEST_F(TerminfoDatabaseTest, TheFirstFolderHoldingTheEntryGivesIt) {
  Entry("ti/t/tst", 1);
  Entry("home/.terminfo/t/tst", 2);
  Entry("dirs1/t/tst", 3);
  Entry("dirs2/74/tst", 4);  // 't' in hex, as on file systems that ignore case
  const std::string dirs = Folder("dirs1") + ":" + Folder("dirs2");
  EXPECT_EQ(Found({Folder("ti"), dirs, Folder("home")}), 1);
  EXPECT_EQ(Found({Folder("none"), dirs, Folder("home")}), 2);
  EXPECT_EQ(Found({std::nullopt, dirs, Folder("none")}), 3);
  // The first character's folder wherever it is, before the hex digits' anywhere.
  EXPECT_EQ(Found({std::nullopt, Folder("dirs2") + ":" + Folder("dirs1"), std::nullopt}), 3);
  EXPECT_EQ(Found({std::nullopt, Folder("dirs2"), std::nullopt}), 4);
  // The system's folders are searched after these, so this holds only where they have no entry
  // named "tst".
  EXPECT_EQ(Found({Folder("none"), Folder("none"), Folder("none")}), 0);
}

TEST_F(TerminfoDatabaseTest, AFileThatIsNoEntryIsPassedOver) {
  Garbage("bad/t/tst");
  Entry("good/t/tst", 5);
  EXPECT_EQ(Found({Folder("bad"), Folder("good"), std::nullopt}), 5);
  // One byte over the limit fills the read buffer completely, which is how the reader tells a file
  // that is too long; the search then goes on to the next folder.
  temp_.Write("long/t/tst", std::string(kTerminfoFileLimit + 1, '\0'));
  EXPECT_EQ(Found({Folder("long"), Folder("good"), std::nullopt}), 5);
}

TEST_F(TerminfoDatabaseTest, AnEntryIsReadWholeAtAnyLengthUpToTheLimit) {
  // Bytes after the entry count for nothing: the lengths are those where a buffer that
  // grows as it fills would be short by a byte.
  const std::size_t lengths[] = {4095, 4096, 4097, 8192, 8193, kTerminfoFileLimit};
  for (const std::size_t length : lengths) {
    // With 4097 bytes read 1000 at a time, four reads reach 4000, the fifth gets the 96 bytes left
    // in the first buffer, and the last byte comes only after it has grown to 8192.
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1000}}) {
      std::vector<std::uint8_t> bytes = SampleTerminfo(7).Bytes();
      // Otherwise the resize would cut the entry short instead of padding it.
      ASSERT_LT(bytes.size(), length);
      bytes.resize(length, 0);
      temp_.Write("padded/t/tst", std::string(bytes.begin(), bytes.end()));
      files_.read_chunk = chunk;
      EXPECT_EQ(Found({Folder("padded"), std::nullopt, std::nullopt}), 7)
          << length << " bytes read " << chunk << " at a time";
    }
  }
}

TEST_F(TerminfoDatabaseTest, AGenericOrPrintingTerminalIsNoEntryWhereverItIs) {
  for (const std::size_t flag : {std::size_t{6}, std::size_t{7}}) {  // gn, hc
    testing::TerminfoBytes printing = SampleTerminfo(1);
    printing.flags[flag] = 1;
    const std::vector<std::uint8_t> bytes = printing.Bytes();
    temp_.Write("first/t/tst", std::string(bytes.begin(), bytes.end()));
    Entry("second/t/tst", 2);
    // Unlike a malformed file, such an entry ends the search: the usable one in the second folder
    // is not reached.
    EXPECT_EQ(Found({Folder("first"), Folder("second"), std::nullopt}), 0) << "flag " << flag;
  }
}

TEST_F(TerminfoDatabaseTest, ANameThatCouldLeaveTheFolderIsRefused) {
  Entry("ti/t/tst", 1);
  // This file exists, so ".tst" must be refused for its name and not because nothing is there.
  // "../ti/t/tst" would likewise lead back to a real entry.
  Entry("ti/t/.tst", 1);
  for (const char* term : {"", ".", "..", ".tst", "./tst", "t/tst", "tst/", "../ti/t/tst"}) {
    files_.opened.clear();
    EXPECT_EQ(Found({Folder("ti"), std::nullopt, std::nullopt}, term), 0) << "TERM=" << term;
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(files_.opened.empty()) << "TERM=" << term << " opened " << files_.opened.front();
  }
}

TEST_F(TerminfoDatabaseTest, FailingFileCallsMeanNoEntryInThatFolder) {
  Entry("ti/t/tst", 1);
  Entry("dirs/t/tst", 2);
  const TerminfoPlaces places{Folder("ti"), Folder("dirs"), std::nullopt};

  files_.fail_path = Folder("ti");
  files_.open_error = EACCES;
  EXPECT_EQ(Found(places), 2) << "a folder that can't be opened";
  files_.open_error = 0;

  // Earlier lookups have moved the count, so it starts again to make read 1 the first read of the
  // entry in "ti".
  files_.reads = 0;
  files_.failing_read = 1;
  files_.read_error = EIO;
  EXPECT_EQ(Found(places), 2) << "a file that can't be read";

  files_.reads = 0;
  // failing_read is still 1, so the same read fails, now with EINTR; the retry is read 2 and
  // succeeds, which keeps the search in the first folder.
  files_.read_error = EINTR;
  EXPECT_EQ(Found(places), 1) << "an interrupted read is made again";

  files_.failing_read = 0;
  files_.read_chunk = 3;
  EXPECT_EQ(Found(places), 1) << "a file read a few bytes at a time";
}

}  // namespace
}  // namespace dornake
