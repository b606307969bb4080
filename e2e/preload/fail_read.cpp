// Loaded into the program under test (LD_PRELOAD) to make a read of its standard input
// fail: with DORNAKE_TEST_READ_FAULT set to "N:ERRNO", the N-th read(2) of descriptor 0
// (counted from 1) fails with that errno, once; every other read is the real one.

// The fortified headers define read as an inline wrapper of their own, which this file
// replaces: it is built without them.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  static long reads = 0;
  static long at = 0;
  static int error = 0;
  static const bool parsed = [] {
    const char* fault = std::getenv("DORNAKE_TEST_READ_FAULT");
    return fault != nullptr && std::sscanf(fault, "%ld:%d", &at, &error) == 2;
  }();
  if (fd == STDIN_FILENO && parsed && ++reads == at) {
    errno = error;
    return -1;
  }
  return real(fd, buffer, size);
}
