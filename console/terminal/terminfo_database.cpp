#include "console/terminal/terminfo_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "console/terminal/terminfo_file.h"

namespace dornake {

namespace {

// Where Debian's ncurses looks when the environment names no folder; the last of them is
// what an empty element of TERMINFO_DIRS stands for.
constexpr std::array<const char*, 3> kSystemFolders{"/etc/terminfo", "/lib/terminfo",
                                                    "/usr/share/terminfo"};
constexpr const char* kDefaultFolder = "/usr/share/terminfo";

class RealTerminfoFiles final : public TerminfoFiles {
 public:
  int Open(const std::string& path) override {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  ssize_t Read(int fd, std::span<std::uint8_t> buffer) override {
    return ::read(fd, buffer.data(), buffer.size());
  }
  int Close(int fd) override { return ::close(fd); }
};

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The whole file, or no bytes when it can't be read or is longer than any entry.
struct WholeFile {
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t size = 0;
  std::span<const std::uint8_t> bytes() const { return {buffer.get(), size}; }
};

std::optional<WholeFile> ReadWhole(const std::string& path, TerminfoFiles& files) {
  const int fd = files.Open(path);
  if (fd < 0) return std::nullopt;
  // One byte more than the limit tells a file that is too long. The buffer is left
  // unfilled: zeroing 32 kB that the read overwrites cost more than parsing the entry.
  // It starts at a page, which holds the usual entry, so that the entry parsed from it
  // is not placed beyond 32 kB of heap.
  constexpr std::size_t kLimit = kTerminfoFileLimit + 1;
  std::size_t capacity = std::min<std::size_t>(4096, kLimit);
  WholeFile file{std::make_unique_for_overwrite<std::uint8_t[]>(capacity)};
  bool failed = false;
  while (true) {
    if (file.size == capacity) {
      if (capacity == kLimit) break;
      const std::size_t larger = std::min(capacity * 2, kLimit);
      std::unique_ptr<std::uint8_t[]> grown = std::make_unique_for_overwrite<std::uint8_t[]>(larger);
      std::memcpy(grown.get(), file.buffer.get(), file.size);
      file.buffer = std::move(grown);
      capacity = larger;
    }
    const std::span<std::uint8_t> whole(file.buffer.get(), capacity);
    const ssize_t count = files.Read(fd, whole.subspan(file.size));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failed = true;
    if (count <= 0) break;
    file.size += static_cast<std::size_t>(count);
  }
  files.Close(fd);
  if (failed || file.size > kTerminfoFileLimit) return std::nullopt;
  return file;
}

}  // namespace

TerminfoFiles& SystemTerminfoFiles() {
  static RealTerminfoFiles files;
  return files;
}

std::vector<std::string> TerminfoFolders(const TerminfoPlaces& places) {
  std::vector<std::string> folders;
  if (places.terminfo && !places.terminfo->empty()) folders.push_back(*places.terminfo);
  if (places.home) folders.push_back(*places.home + "/.terminfo");
  if (places.terminfo_dirs && !places.terminfo_dirs->empty()) {
    std::string_view list = *places.terminfo_dirs;
    while (true) {
      const std::size_t colon = list.find(':');
      const std::string_view folder = list.substr(0, colon);
      folders.emplace_back(folder.empty() ? std::string_view(kDefaultFolder) : folder);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  folders.insert(folders.end(), kSystemFolders.begin(), kSystemFolders.end());
  return folders;
}

std::optional<TerminfoEntry> FindTerminfo(const std::string& term, const TerminfoPlaces& places,
                                          TerminfoFiles& files) {
  if (term.empty() || term.front() == '.' || term.find('/') != std::string::npos) {
    return std::nullopt;
  }
  // By hand: printf's code is pages of the C library that the start touched for this alone.
  constexpr std::string_view kDigits = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term.front());
  const std::string hex{kDigits[first >> 4], kDigits[first & 0xf]};
  // The likeliest path first: every folder's <first character>/ before any's <hex>/, which
  // only file systems that ignore case have.
  const std::vector<std::string> folders = TerminfoFolders(places);
  for (const std::string& subfolder : {std::string(1, term.front()), hex}) {
    for (const std::string& folder : folders) {
      const std::optional<WholeFile> file =
          ReadWhole(folder + "/" + subfolder + "/" + term, files);
      if (!file) continue;
      // A file that is no entry is passed over, as ncurses passes it.
      std::optional<TerminfoEntry> entry = ParseTerminfo(file->bytes());
      if (!entry) continue;
      // setupterm refuses a generic type and a printing terminal: nothing to draw on.
      if (entry->flags.contains("gn") || entry->flags.contains("hc")) return std::nullopt;
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<TerminfoEntry> LoadTerminfo(const std::string& term) {
  return FindTerminfo(term, {Variable("TERMINFO"), Variable("TERMINFO_DIRS"), Variable("HOME")},
                      SystemTerminfoFiles());
}

}  // namespace dornake
