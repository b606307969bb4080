#pragma once

#include <signal.h>

namespace dornake {

// Holds back, for as long as the object lives, the signals that would end the program
// while a file is being replaced (kHeldWhileSaving), so that it is never left half
// written and no temporary file is left behind: they act as soon as the object is gone.
// A file size limit reached meanwhile (SIGXFSZ) is dropped: the write that met it fails
// with EFBIG instead, which the save reports as a full disk.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace dornake
