#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup/file/file_io.h"
#include "setup/file/file_system.h"

namespace dornake {

// Who made a temporary file, and which of its tries it was.
struct TemporaryMaker {
  std::uint32_t process = 0;
  std::uint32_t attempt = 0;
  bool operator==(const TemporaryMaker&) const = default;
};

// The name of a temporary file beside the file named `target`: ".NAME.PID-N", PID in
// hexadecimal, in `target`'s folder.
std::string TemporaryName(const std::string& target, TemporaryMaker maker);
// Who made the temporary file `name` (a name in a folder), or nothing when it is no
// temporary file of `target`'s.
std::optional<TemporaryMaker> TemporaryMakerOf(std::string_view name, const std::string& target);

// A new file beside `target` (a name within the folder open at `folder`), under a
// temporary name, locked (flock) for as long as it lives so that no other run takes it
// for a killed run's left-over. Removed when it goes out of scope unless kept.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, int folder, const std::string& target, mode_t mode);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // Minus the errno of its creation, or 0 once made.
  int error() const { return error_; }
  int fd() const { return file_.get(); }
  // Its name within the folder.
  const std::string& path() const { return path_; }
  // Closes the descriptor written through, so that its close says whether the writes
  // stand; the lock stays until the file is kept or removed.
  int CloseWriting() { return file_.Close(); }
  // It has been renamed: its name is no longer the temporary's.
  void Keep();
  // Removes it now.
  void Discard();

 private:
  int Make(const std::string& target, mode_t mode);

  FileSystem& files_;
  int folder_;
  Descriptor file_;
  Descriptor lock_;
  std::string path_;
  int error_ = 0;
  bool done_ = false;
};

// Removes the temporary files beside `target` (a name within the folder open at `folder`)
// that no run holds locked: a run killed
// between making its new file (or its backup) and renaming it leaves one. Those of a run
// still going, in this machine's processes or any other's that share the folder, are
// locked and stay; so do anything else and a file that can't be removed.
void RemoveLeftovers(FileSystem& files, int folder, const std::string& target);

}  // namespace dornake
