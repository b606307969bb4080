/*
 * Exercises LockFile from inside one process by letting a second open of DORNAKE.CFG hold the lock
 * that is in the way. Both lock kinds belong to the open file description, not to the process, so
 * two opens here conflict just as two programs would. The fixture writes a fresh file before each
 * test; the tests then check how long the wait lasts, that both locks end up held, that the
 * callback can end the wait, and how lock errors are sorted.
 */
#include "setup/file/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/model/failure.h"
#include "console/testing/failure_words.h"
#include "setup/testing/faulty_file_system.h"
#include "setup/testing/scratch_directory.h"

// The save's locks against another open file of the same file holding a lock of either
// kind. The faulty file system's clock moves only by the save's own sleeps, so the waits
// take no time and are counted exactly.
namespace dornake {
namespace {

using testing::FailureOf;
using testing::FaultyFileSystem;
using testing::ScratchDirectory;
using testing::WordsOf;
using testing::WriteBytes;

enum class Kind { Ofd, Flock };

// Another open file description of DORNAKE.CFG holding a lock.
class OtherHolder {
 public:
  // Tries without blocking, so a refused lock shows up as held() being false and can't hang the
  // test.
  OtherHolder(Kind kind, bool exclusive) : fd_(::open("DORNAKE.CFG", O_RDWR | O_CLOEXEC)) {
    if (kind == Kind::Flock) {
      held_ = ::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    } else {
      // Zeroed, the range starts at offset 0 with length 0, which means to the end of the file
      // however it grows; OFD commands also require l_pid to be 0.
      struct flock whole {};
      whole.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
      held_ = ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
  }
  ~OtherHolder() { Release(); }
  OtherHolder(const OtherHolder&) = delete;
  OtherHolder& operator=(const OtherHolder&) = delete;
  bool held() const { return held_; }
  // Closing the only descriptor drops the lock. Setting fd_ to -1 lets the destructor run after an
  // explicit call without closing a number that may since belong to another file.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

// Whether another open file could take an exclusive lock of `kind` now.
bool FreeFor(Kind kind) {
  // A separate open is needed: a lock asked for through the holder's own descriptor would convert
  // its lock instead of conflicting with it.
  const int fd = ::open("DORNAKE.CFG", O_RDWR | O_CLOEXEC);
  bool free = false;
  if (kind == Kind::Flock) {
    free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  } else {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    free = ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
  }
  ::close(fd);
  return free;
}

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes("DORNAKE.CFG", "A\r\n"); }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // Remembers only the latest descriptor for TearDown, so a test that calls this in a loop closes
  // the earlier one itself.
  int Open(int flags = O_RDWR) {
    fd_ = ::open("DORNAKE.CFG", flags | O_CLOEXEC);
    return fd_;
  }

  ScratchDirectory scratch_;
  FaultyFileSystem files_{RealFileSystem()};
  int fd_ = -1;
};

TEST_F(FileLockTest, ALockInTheWayIsWaitedForItsTimeThenPermissionDenied) {
  struct Case {
    Kind kind;
    bool other_exclusive;
    bool exclusive;
    bool in_the_way;
  };
  const Case cases[] = {
      {Kind::Ofd, true, true, true},    {Kind::Ofd, false, true, true},
      {Kind::Ofd, true, false, true},   {Kind::Ofd, false, false, false},
      {Kind::Flock, true, true, true},  {Kind::Flock, false, true, true},
      {Kind::Flock, true, false, true}, {Kind::Flock, false, false, false},
  };
  for (const Case& c : cases) {
    // With 0 the first refusal ends the run before any callback or sleep. With 250 the pauses are
    // 2, 4, 8, 16, then eight of 25, and a last one cut to the 20 left.
    for (const std::int64_t wait : {0, 1, 250, 5000}) {
      SCOPED_TRACE(std::string(c.kind == Kind::Ofd ? "OFD" : "flock") +
                   (c.other_exclusive ? " exclusive" : " shared") + " held, " +
                   (c.exclusive ? "exclusive" : "shared") + " wanted, wait " +
                   std::to_string(wait));
      FaultyFileSystem files(RealFileSystem());
      // A write lock of the OFD kind needs a descriptor open for writing; a read lock is content
      // with O_RDONLY.
      const int fd = ::open("DORNAKE.CFG", (c.exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
      OtherHolder other(c.kind, c.other_exclusive);
      ASSERT_TRUE(other.held());
      int looks = 0;
      const std::optional<std::string> failure = FailureOf([&] {
        LockFile(files, fd, c.exclusive, LockWait{wait, [&] { ++looks; }});
      });
      ::close(fd);
      if (!c.in_the_way) {
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(files.slept(), 0);
        continue;
      }
      EXPECT_EQ(failure, WordsOf(Failure::PermissionDenied));
      EXPECT_EQ(files.slept(), wait) << "waited exactly its time";
      EXPECT_EQ(looks > 0, wait > 0) << "looked at the keyboard between tries";
    }
  }
}

TEST_F(FileLockTest, BothLocksAreHeldOnceTheOtherLetsGo) {
  for (const Kind kind : {Kind::Ofd, Kind::Flock}) {
    SCOPED_TRACE(kind == Kind::Ofd ? "OFD" : "flock");
    const int fd = Open();
    OtherHolder other(kind, true);
    ASSERT_TRUE(other.held());
    int looks = 0;
    const auto meanwhile = [&] {
      // While waiting for one lock the other is not held either.
      EXPECT_TRUE(FreeFor(kind == Kind::Ofd ? Kind::Flock : Kind::Ofd));
      // The callback runs before the sleep, so the release on the third look lets the fourth try
      // succeed and the count stays at 3.
      if (++looks == 3) other.Release();
    };
    EXPECT_EQ(FailureOf([&] {
                LockFile(files_, fd, true, LockWait{60000, meanwhile});
              }),
              std::nullopt);
    EXPECT_EQ(looks, 3);
    EXPECT_FALSE(FreeFor(Kind::Ofd));
    EXPECT_FALSE(FreeFor(Kind::Flock));
    ::close(fd);
    // Keeps TearDown from closing the same number again.
    fd_ = -1;
    EXPECT_TRUE(FreeFor(Kind::Ofd) && FreeFor(Kind::Flock)) << "closing lets both go";
  }
}

// A break typed during the wait ends the run there, the lock never taken.
TEST_F(FileLockTest, WhatHappensBetweenTriesMayEndTheRun) {
  const int fd = Open();
  OtherHolder other(Kind::Flock, true);
  ASSERT_TRUE(other.held());
  const auto meanwhile = [] { BreakRun(); };
  std::optional<RunEnd> end;
  try {
    LockFile(files_, fd, true, LockWait{60000, meanwhile});
  } catch (const RunEnd& ended) {
    end = ended;
  }
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->kind, RunEnd::Kind::Break);
  other.Release();
  // The descriptor is still open here, so the OFD lock is free only because the failed try gave it
  // back before the callback threw.
  EXPECT_TRUE(FreeFor(Kind::Ofd));
}

// A file system without one kind of lock is used without it; other errors end the run.
TEST_F(FileLockTest, ALockTheFileSystemLacksIsNoLockInTheWay) {
  struct Case {
    const char* call;
    int error;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"fcntl", EOPNOTSUPP, std::nullopt},
      {"fcntl", ENOLCK, std::nullopt},
      {"flock", EINVAL, std::nullopt},
      {"flock", ENOSYS, std::nullopt},
      {"fcntl", EIO, WordsOf(Failure::DeviceIoError)},
      {"flock", EBADF, WordsOf(Failure::PathFileAccessError)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::strerror(c.error));
    FaultyFileSystem files(RealFileSystem());
    files.FailEvery(c.call, c.error);
    const int fd = ::open("DORNAKE.CFG", O_RDWR | O_CLOEXEC);
    EXPECT_EQ(FailureOf([&] { LockFile(files, fd, true, LockWait{}); }), c.failure);
    // Each case is settled on the first try: a missing lock kind counts as held, and a real error
    // is reported at once, not waited out.
    EXPECT_EQ(files.slept(), 0);
    ::close(fd);
  }
}

}  // namespace
}  // namespace dornake
