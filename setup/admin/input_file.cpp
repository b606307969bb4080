/*
 * Reads a whole file or standard input into a string with plain system calls, in blocks of 16 KiB,
 * restarting those that a signal interrupts.
 */
#include "setup/admin/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dornake {

int ReadInput(const std::string& path, std::string& bytes) {
  const bool standard_input = path == "-";
  int fd = STDIN_FILENO;
  if (!standard_input) {
    while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0) return -errno;
  }
  int result = 0;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Taken before the close below, which may change errno.
      result = -errno;
      break;
    }
    if (got == 0) break;
    // Checked before appending: a total of 1048576 bytes passes, one more gives -EFBIG. Bytes
    // already in the string count too.
    if (bytes.size() + static_cast<std::size_t>(got) > kInputLimit) {
      result = -EFBIG;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (!standard_input) ::close(fd);
  return result;
}

}  // namespace dornake
