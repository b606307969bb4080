// Loaded into the program under test (LD_PRELOAD) to catch it in the middle of a save:
// with DORNAKE_TEST_HOLD_SYNC naming a FIFO, fsync(2) of a regular file (not the flush of
// the folder after the rename) first opens the FIFO for reading,
// which waits until the test opens it for writing, then reads it until the test closes
// it; only then does the real fsync run. Between the two the new content has been
// written to its temporary file and not yet renamed over the old one.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd) {
  using Sync = int (*)(int);
  static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (const char* fifo = std::getenv("DORNAKE_TEST_HOLD_SYNC"); fifo != nullptr && regular) {
    const int hold = open(fifo, O_RDONLY | O_CLOEXEC);
    if (hold >= 0) {
      char byte;
      while (read(hold, &byte, 1) > 0) {
      }
      close(hold);
    }
  }
  return real(fd);
}
