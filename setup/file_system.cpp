#include "setup/file_system.h"

namespace dornake {

FileSystem& RealFileSystem() {
  static FileSystem files;
  return files;
}

}  // namespace dornake
