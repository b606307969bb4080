#include "setup/file/file_attributes.h"

#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace dornake {

namespace {

// The names of a file's attributes; none on a file system that has no attributes.
bool Names(FileSystem& files, int fd, std::vector<std::string>& names) {
  std::string list;
  const int listed = files.ListAttributes(fd, list);
  if (listed == -EOPNOTSUPP) return true;
  if (listed < 0) return false;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find('\0', start), list.size());
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr int kCopiedFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_SECRM_FL | FS_UNRM_FL |
                             FS_COMPR_FL | FS_NOCOMP_FL | FS_NOCOW_FL;

// A file system without such attributes, or one that does not tell them.
bool NoFlags(int error) {
  return error == ENOTTY || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

}  // namespace

bool CarryFlags(FileSystem& files, int from, int to) {
  int old_flags = 0;
  const int read = files.GetFlags(from, old_flags);
  if (read < 0) return NoFlags(-read);
  const int wanted = old_flags & kCopiedFlags;
  int new_flags = 0;
  const int got = files.GetFlags(to, new_flags);
  if (got < 0) return wanted == 0;
  // The new file may have taken some from its folder that the old one lacks.
  if ((new_flags & kCopiedFlags) == wanted) return true;
  if (files.SetFlags(to, (new_flags & ~kCopiedFlags) | wanted) < 0) return false;
  // Some file systems take the call and drop what they do not keep.
  return files.GetFlags(to, new_flags) == 0 && (new_flags & kCopiedFlags) == wanted;
}

bool CarryAttributes(FileSystem& files, int from, int to) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!Names(files, from, wanted) || !Names(files, to, present)) return false;
  for (const std::string& name : present) {
    if (!Has(wanted, name) && files.RemoveAttribute(to, name) < 0) return false;
  }
  for (const std::string& name : wanted) {
    std::string value;
    if (files.GetAttribute(from, name, value) < 0) return false;
    // A label the new file was given already needs no permission to relabel it.
    std::string current;
    if (Has(present, name) && files.GetAttribute(to, name, current) == 0 && current == value) {
      continue;
    }
    if (files.SetAttribute(to, name, value) < 0) return false;
  }
  return true;
}

}  // namespace dornake
