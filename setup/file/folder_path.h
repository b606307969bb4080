#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "setup/file/file_system.h"

namespace dornake {

// A folder held open, so that a name in it is found there whatever is renamed or swapped
// on the path that led to it since; or the working folder (AT_FDCWD), fixed for the run.
class Folder {
 public:
  explicit Folder(FileSystem& files, int fd = AT_FDCWD) : files_(&files), fd_(fd) {}
  Folder(Folder&& other) noexcept : files_(other.files_), fd_(std::exchange(other.fd_, AT_FDCWD)) {}
  Folder& operator=(Folder&& other) noexcept;
  ~Folder() { Close(); }

  // The descriptor the calls on names take.
  int fd() const { return fd_; }

 private:
  void Close();

  FileSystem* files_;
  int fd_;
};

// A name within a folder held open.
struct Place {
  Folder folder;
  std::string name;
  int error = 0;  // minus the errno of a folder on the way that could not be opened
};

// The folders of `path` opened one at a time, each within the one before (from the folder
// open at `start`, or from the root for an absolute path) and never through a link, and
// the last name within the last of them. A link met on the way is followed as
// FollowLink allows; `hops` counts them.
Place PlaceOf(FileSystem& files, int start, const std::string& path, int& hops);

// Whether the link `link` (its status) in the folder open at `folder` may be followed, as
// the kernel rules with fs.protected_symlinks on: in a folder with the sticky bit that
// anyone may write, only the follower's own links and the folder owner's. Applied
// whatever the machine's setting, as the save follows links itself.
bool MayFollow(FileSystem& files, int folder, const struct stat& link);

// What the link `name` in the folder open at `folder` leads to. Too many links, or one
// that may not be followed, end the run.
std::string FollowLink(FileSystem& files, int folder, const std::string& name,
                       const struct stat& link, int& hops);

}  // namespace dornake
