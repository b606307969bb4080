#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/terminal/terminfo_entry.h"

namespace dornake {

// The file calls of the terminfo search, one system call each, so that tests can put a
// fault in any of them. Failures give -1 and set errno.
class TerminfoFiles {
 public:
  virtual ~TerminfoFiles() = default;

  // open(2) for reading.
  virtual int Open(const std::string& path) = 0;
  virtual ssize_t Read(int fd, std::span<std::uint8_t> buffer) = 0;
  virtual int Close(int fd) = 0;
};

// The real calls.
TerminfoFiles& SystemTerminfoFiles();

// The environment variables that say where terminfo entries are; unset ones have no value.
struct TerminfoPlaces {
  std::optional<std::string> terminfo;       // TERMINFO
  std::optional<std::string> terminfo_dirs;  // TERMINFO_DIRS
  std::optional<std::string> home;           // HOME
};

// The folders searched for an entry, in order, as ncurses searches them: $TERMINFO, then
// ~/.terminfo, then each folder of $TERMINFO_DIRS (an empty one stands for the system's
// own), then the system's folders.
std::vector<std::string> TerminfoFolders(const TerminfoPlaces& places);

// The entry of `term`: the first well-formed one of the folders in
// <folder>/<first character>/<term>, else in <folder>/<its two hex digits>/<term>. No value for
// a name that is empty, holds a '/' or starts with '.', and none for an entry of a generic
// type or of a printing terminal.
std::optional<TerminfoEntry> FindTerminfo(const std::string& term, const TerminfoPlaces& places,
                                          TerminfoFiles& files);

}  // namespace dornake
