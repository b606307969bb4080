/*
 * Creates a fresh file beside a target for its new content, and clears away such files once their
 * maker has ended. Both jobs share one naming: for DORNAKE.CFG, process 255 gets .DORNAKE.CFG.ff-0
 * on its first attempt. The suffix written by CreateTemporary and the parsing in MakerOf must
 * therefore change together.
 */
#include "setup/file/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "setup/file/file_io.h"

namespace dornake {

namespace {

constexpr int kNameAttempts = 100;

std::string Stem(const std::string& target) {
  return "." + BaseNameOf(target) + ".";
}

bool AllOf(std::string_view text, std::string_view characters) {
  return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

// The process that made a temporary file of `target`'s name, or nothing for any other name.
std::optional<std::uint32_t> MakerOf(std::string_view name, const std::string& stem) {
  if (!name.starts_with(stem)) return std::nullopt;
  name.remove_prefix(stem.size());
  const std::size_t dash = name.find('-');
  // Eight hexadecimal digits fill 32 bits, so a longer process part is refused and the conversion
  // below cannot overflow.
  if (dash == std::string_view::npos || dash > 8) return std::nullopt;
  const std::string_view process = name.substr(0, dash);
  if (!AllOf(process, "0123456789abcdef") || !AllOf(name.substr(dash + 1), "0123456789")) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::stoul(std::string(process), nullptr, 16));
}

}  // namespace

int CreateTemporary(FileSystem& files, const std::string& target, mode_t mode, std::string& path) {
  const std::string stem = JoinPath(DirectoryOf(target), Stem(target));
  // Starting at -EEXIST lets the loop begin. Only a taken name leads to another attempt; any other
  // error is returned at once.
  int fd = -EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && fd == -EEXIST; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%x-%d", files.ProcessId(), attempt);
    path = stem + suffix;
    fd = OpenFile(files, path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
  }
  return fd;
}

void RemoveLeftovers(FileSystem& files, const std::string& target) {
  const std::string folder = DirectoryOf(target);
  std::vector<std::string> names;
  if (files.ListFolder(folder.empty() ? "." : folder, names) < 0) return;
  const std::string stem = Stem(target);
  for (const std::string& name : names) {
    const std::optional<std::uint32_t> maker = MakerOf(name, stem);
    // Only -ESRCH proves the maker gone; after any other answer the file stays.
    if (!maker || *maker == files.ProcessId() || files.ProcessExists(*maker) != -ESRCH) continue;
    const std::string path = JoinPath(folder, name);
    struct stat status {};
    if (files.LinkStatus(path, status) == 0 && S_ISREG(status.st_mode)) (void)files.Unlink(path);
  }
}

}  // namespace dornake
