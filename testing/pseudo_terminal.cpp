/*
 * Opens a terminal pair with openpty and owns both descriptors until they are taken. An end at -1
 * is not owned, and the destructor passes over it.
 */
#include "testing/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace dornake::testing {

namespace {

void SetCloseOnExec(int fd) {
  // Reads the flags first, so that those already set are kept.
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int columns, const termios* settings) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // openpty wants a pointer to non-const, hence the copy; without settings it gets null and leaves
  // the line mode alone.
  termios initial = settings != nullptr ? *settings : termios{};
  char name[256] = {};
  if (openpty(&master_, &slave_, name, settings != nullptr ? &initial : nullptr, &size) < 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  SetCloseOnExec(master_);
  SetCloseOnExec(slave_);
  slave_name_ = name;
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

int PseudoTerminal::TakeMaster() {
  return std::exchange(master_, -1);
}

int PseudoTerminal::TakeSlave() {
  return std::exchange(slave_, -1);
}

}  // namespace dornake::testing
