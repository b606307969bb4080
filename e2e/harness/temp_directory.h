#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dornake::e2e {

// A fresh folder under the system's temporary folder, removed with everything in it at
// the end of its scope: the working directory of one program run.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view bytes) const;
  // The file's bytes; throws when it cannot be read.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The bytes of any file; throws when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace dornake::e2e
