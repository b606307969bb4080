/*
 * Makes nodes that are not regular files, and tells afterwards what became of them. The
 * constructor of MadeSpecialFile creates the node and records whether that worked, so made() is to
 * be asked before the other answers mean anything. For a FIFO with a writer it also holds a
 * descriptor, which Unread drains and the destructor closes.
 */
#include "setup/testing/special_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace dornake::testing {

namespace {

bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its closing zero must both fit, so a path exactly as long as sun_path is refused
  // too.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The name stays after the socket is closed; opening it then gives ENXIO.
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

mode_t TypeOf(SpecialKind kind) {
  switch (kind) {
    case SpecialKind::Fifo:
    case SpecialKind::FifoWithWriter:
      return S_IFIFO;
    case SpecialKind::Socket:
      return S_IFSOCK;
    case SpecialKind::LinkToZero:
    case SpecialKind::NullDevice:
      break;
  }
  // The link counts as a character device as well, because Unchanged follows it to /dev/zero.
  return S_IFCHR;
}

}  // namespace

const std::vector<SpecialFile>& SpecialFiles() {
  static const std::vector<SpecialFile> files{
      {SpecialKind::Fifo, "a FIFO"},
      {SpecialKind::FifoWithWriter, "a FIFO with a writer"},
      {SpecialKind::LinkToZero, "a link to /dev/zero"},
      {SpecialKind::Socket, "a socket"},
      {SpecialKind::NullDevice, "a device node"},
  };
  return files;
}

MadeSpecialFile::MadeSpecialFile(SpecialKind kind, const std::string& path)
    : kind_(kind), path_(path) {
  switch (kind) {
    case SpecialKind::Fifo:
      made_ = ::mkfifo(path.c_str(), 0666) == 0;
      break;
    case SpecialKind::FifoWithWriter:
      // Opened for reading and writing, which never waits, so that the FIFO has a writer
      // and what is written into it can be read back.
      made_ = ::mkfifo(path.c_str(), 0666) == 0 &&
              (held_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) >= 0;
      break;
    case SpecialKind::LinkToZero:
      made_ = ::symlink("/dev/zero", path.c_str()) == 0;
      break;
    case SpecialKind::Socket:
      made_ = MakeSocket(path);
      break;
    case SpecialKind::NullDevice:
      made_ = ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
      break;
  }
}

MadeSpecialFile::~MadeSpecialFile() {
  if (held_ >= 0) ::close(held_);
}

bool MadeSpecialFile::Unchanged() const {
  struct stat status {};
  // Follows a link. If the node was replaced by a regular file, the type differs and the answer is
  // false; if it is gone, stat fails, which is false too.
  if (::stat(path_.c_str(), &status) != 0) return false;
  return (status.st_mode & S_IFMT) == TypeOf(kind_);
}

std::string MadeSpecialFile::Unread() const {
  std::string unread;
  if (held_ < 0) return unread;
  char buffer[256];
  ssize_t got = 0;
  // The descriptor does not block, so an empty FIFO gives -1 instead of waiting, and the loop
  // ends. Reading takes the bytes out: a second call gives only what was written since.
  while ((got = ::read(held_, buffer, sizeof buffer)) > 0) {
    unread.append(buffer, static_cast<std::size_t>(got));
  }
  return unread;
}

}  // namespace dornake::testing
