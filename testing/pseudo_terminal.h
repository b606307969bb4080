#pragma once

#include <termios.h>

#include <string>

namespace dornake::testing {

// A pseudo-terminal pair, both ends close-on-exec and closed with the object: the one way
// the tests open a pseudo-terminal. The slave end is no one's controlling terminal until
// a process in a session of its own makes it so.
class PseudoTerminal {
 public:
  // `rows` by `columns`, with `settings`, or the system's usual line mode without them.
  // Throws when no pseudo-terminal can be opened.
  explicit PseudoTerminal(int rows = 25, int columns = 80, const termios* settings = nullptr);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  // The slave's path, as a child that opens it by name sees it (/dev/pts/N).
  const std::string& SlaveName() const { return slave_name_; }

  // Hands an end over to the caller, who closes it; the object no longer does.
  int TakeMaster();
  int TakeSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
};

}  // namespace dornake::testing
