#pragma once

namespace dornake {

// The file calls of the settings file, behind a seam that tests can fault.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
};

FileSystem& RealFileSystem();

}  // namespace dornake
