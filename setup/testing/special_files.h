#pragma once

#include <string>
#include <vector>

namespace dornake::testing {

// Something that is not a regular file, at a path: what DORNAKE.CFG must never be read
// from or written to.
enum class SpecialKind {
  Fifo,
  FifoWithWriter,  // a FIFO that this process holds open for writing
  LinkToZero,      // a symbolic link to /dev/zero
  Socket,
  NullDevice,  // our own node of the null device (root only)
};

struct SpecialFile {
  SpecialKind kind;
  const char* name;
};
const std::vector<SpecialFile>& SpecialFiles();

// Makes one at `path` for as long as the object lives; made() is false where this
// system refuses it (a device node without the right to make one).
class MadeSpecialFile {
 public:
  MadeSpecialFile(SpecialKind kind, const std::string& path);
  ~MadeSpecialFile();
  MadeSpecialFile(const MadeSpecialFile&) = delete;
  MadeSpecialFile& operator=(const MadeSpecialFile&) = delete;

  bool made() const { return made_; }
  // Whether it is still the kind of node it was made as.
  bool Unchanged() const;
  // Bytes written into the FIFO that nobody read (FifoWithWriter, which also reads).
  std::string Unread() const;

 private:
  SpecialKind kind_;
  std::string path_;
  bool made_ = false;
  int held_ = -1;
};

}  // namespace dornake::testing
