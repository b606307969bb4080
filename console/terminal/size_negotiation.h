#pragma once

#include <optional>
#include <string>

#include "console/model/screen.h"
#include "console/terminal/tty.h"

namespace dornake {

// A window's size in rows and columns.
struct Window {
  int rows;
  int columns;
  bool operator==(const Window&) const = default;
};

// The terminal window's size, and the requests that make it big enough for the screen
// (ESC [ 8 ; r ; c t, which most terminals obey or ignore) and give it back at the end.
class SizeNegotiation {
 public:
  static constexpr int kMinimumRows = 24;  // with 24 rows, row 25 is kept in the model only

  SizeNegotiation(Tty& tty, int fd) : tty_(tty), fd_(fd) {}

  // Reads the size from the terminal; one that gives none (0 by 0) is taken to be 80 by 25.
  Window Read();
  const Window& window() const { return window_; }
  // Whether the window last read shows the whole screen.
  bool Fits() const;
  // What asks for the size that is missing (a window wide enough keeps its width, one
  // tall enough its rows); the size found is kept, to be given back.
  std::string Request();
  // The size Request asked for.
  Window Needed() const;
  // The line for standard error, once the run has ended, of a window that stayed too
  // small: its size and the size the screen needs.
  std::string Refusal() const;
  // What asks the terminal for the size it had before Request, read again first; empty
  // when nothing was asked or the window has that size.
  std::string SizeBack();

 private:
  Tty& tty_;
  int fd_;
  Window window_{kScreenRows, kScreenColumns};
  std::optional<Window> found_;  // the size before a resize request
};

}  // namespace dornake
