#pragma once

#include <optional>

#include "console/model/key.h"
#include "console/terminal/tty.h"

namespace dornake {

// Keys that are the bytes of a descriptor, unchanged and undecoded: standard input when
// it is not the terminal. Read one byte at a time, so that what the program has not
// taken is still there for a child program that reads the same input.
class ByteKeys {
 public:
  ByteKeys(Tty& tty, int fd) : tty_(tty), fd_(fd) {}

  int fd() const { return fd_; }
  // Whether a byte is there to be taken now, reading it if one can be read without
  // waiting. False at the end of the input.
  bool Waiting();
  // Waits for the next byte or the end of the input. A poll or read that fails for good
  // ends the input as failed; one that may succeed when made again is made again.
  void Wait();
  // Reads after a poll has said the descriptor is ready; never waits.
  void ReadReady();
  // The byte read and not yet taken, as a key.
  std::optional<Key> Take();
  bool Ended() const { return ended_ && !byte_; }
  // Whether the input ended in a read error rather than at its end.
  bool Failed() const { return failed_ && !byte_; }
  void Discard() { byte_.reset(); }

 private:
  Tty& tty_;
  int fd_;
  std::optional<unsigned char> byte_;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace dornake
