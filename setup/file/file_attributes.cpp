#include "setup/file/file_attributes.h"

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

}  // namespace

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
