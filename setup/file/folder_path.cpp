/*
 * Walks a path one folder at a time, holding a descriptor on the folder reached so far, and gives
 * back that folder with the last name still unresolved, even if it is a link. A folder that can't
 * be opened comes back as an error in the result, whereas a link that is refused or one too many
 * ends the run. The hop count belongs to the caller and is only raised here, so it can span
 * several walks.
 */
#include "setup/file/folder_path.h"

#include <cerrno>

#include "console/model/failure_sites.h"
#include "setup/file/file_failure.h"
#include "setup/file/file_io.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr int kLinkHops = 40;
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    Close();
    files_ = other.files_;
    fd_ = std::exchange(other.fd_, AT_FDCWD);
  }
  return *this;
}

void Folder::Close() {
  // AT_FDCWD is negative, so the working folder and a moved-from Folder close nothing.
  if (fd_ >= 0) (void)files_->Close(fd_);
  fd_ = AT_FDCWD;
}

bool MayFollow(FileSystem& files, int folder, const struct stat& link) {
  if (link.st_uid == files.EffectiveUser()) return true;
  struct stat status {};
  // A folder whose status can't be had counts as a refusal.
  if (files.PathStatus(folder, ".", status) < 0) return false;
  const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  return !shared || status.st_uid == link.st_uid;
}

std::string FollowLink(FileSystem& files, int folder, const std::string& name,
                       const struct stat& link, int& hops) {
  if (++hops > kLinkHops) ReportFileFailure(files, FileStep::OpenToWrite, ELOOP, kLinkLoop);
  if (!MayFollow(files, folder, link)) {
    ReportFileFailure(files, FileStep::OpenToWrite, EACCES, kLinkRefused);
  }
  std::string target;
  int read = files.ReadLink(folder, name, target);
  // An empty target would otherwise be walked as the folder itself.
  if (read == 0 && target.empty()) read = -ENOENT;
  if (read < 0) ReportFileFailure(files, FileStep::Inspect, -read, kFindFile);
  return target;
}

Place PlaceOf(FileSystem& files, int start, const std::string& path, int& hops) {
  Folder opened(files);
  int at = start;
  std::string rest = path;
  for (;;) {
    if (!rest.empty() && rest.front() == '/') {
      const int root = OpenFile(files, AT_FDCWD, "/", kFolderFlags, 0);
      if (root < 0) return {std::move(opened), "", root};
      // The old folder is closed only here, after the new one is open.
      opened = Folder(files, root);
      at = root;
      rest.erase(0, rest.find_first_not_of('/'));
      continue;
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos) break;
    const std::string step = rest.substr(0, slash);
    rest.erase(0, slash + 1);
    if (step.empty() || step == ".") continue;
    const int fd = OpenFile(files, at, step, kFolderFlags, 0);
    if (fd >= 0) {
      opened = Folder(files, fd);
      at = fd;
      continue;
    }
    // Refused as a link by O_NOFOLLOW: followed only as the rule allows, and walked anew.
    struct stat status {};
    if ((fd == -ENOTDIR || fd == -ELOOP) && files.LinkStatus(at, step, status) == 0 &&
        S_ISLNK(status.st_mode)) {
      // With a/b/c and a leading to x/y, the rest becomes x/y/b/c, still taken from the folder
      // that holds the link.
      rest = FollowLink(files, at, step, status, hops) + "/" + rest;
      continue;
    }
    return {std::move(opened), "", fd};
  }
  // The place needs a folder of its own where it is the one it started from.
  if (at == start && start != AT_FDCWD) {
    // The caller keeps ownership of its descriptor, and Folder closes its own, hence a duplicate.
    const int copy = Retried([&] { return files.Duplicate(start); });
    if (copy < 0) return {std::move(opened), "", copy};
    opened = Folder(files, copy);
  }
  // A path ending in a slash leaves no name, so "d/" gives "." within d.
  return {std::move(opened), rest.empty() ? "." : rest, 0};
}

}  // namespace dornake
