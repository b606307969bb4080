#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dornake::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at
// the end of its scope: the work folder of one test or one program run.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  // Writes the file `name` (folders on the way made), with the permissions the umask
  // leaves, or with `permissions`; gives its path. Throws when it cannot be written.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;
  std::filesystem::path Write(std::string_view name, std::string_view bytes,
                              std::filesystem::perms permissions) const;
  // The file's bytes, as ReadFileBytes gives them.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The one way the tests read a file: its bytes, or kUnreadable when it is missing or
// cannot be read. No file's bytes equal kUnreadable, so a comparison fails without ending
// the test (the rest of a table still runs), and a file that must not be there is expected
// as kUnreadable.
inline constexpr std::string_view kUnreadable = "<unreadable>";
std::string ReadFileBytes(const std::filesystem::path& path);

// Read and write, for the owner only: what a test's own file is usually given.
inline constexpr std::filesystem::perms kOwnerReadWrite =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> EntryNames(const std::filesystem::path& directory);

}  // namespace dornake::testing
