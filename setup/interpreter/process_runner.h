#pragma once

#include <string>
#include <vector>

namespace dornake {

// Starting a child program and waiting for it, behind a seam that tests can fault.
// Each call is one system call (or a few that belong together); RunChild holds the
// logic around them.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // While a child runs, Ctrl-C and Ctrl-\ act on the child alone: this process ignores
  // kChildsKeyboardSignals and holds SIGCHLD back for its own wait, as system() does.
  virtual void HandInterruptsToChild() = 0;
  // Puts the signal handling found by HandInterruptsToChild back.
  virtual void TakeInterruptsBack() = 0;
  // Starts `program` (no PATH search, no shell) with `arguments` (the program's name
  // first) and `environment` ("NAME=value" entries), in this process's working
  // directory, with its standard input, output and error. The child gets the signal
  // handling that was in force before HandInterruptsToChild. Gives 0 and the child's id,
  // or the error number of the failed start.
  virtual int Start(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, int& child) = 0;
  // One wait for `child` to end: 0, or the error number of the wait (EINTR: a signal
  // came first, wait again).
  virtual int Wait(int child) = 0;
};

ProcessRunner& RealProcessRunner();

enum class ChildOutcome {
  Ended,       // the child ran and ended; how it ended is not looked at
  NoMemory,    // too little memory to start it
  NotStarted,  // it could not be started for any other reason
};

// Starts the child, waits for its end and hands the interrupts back and forth around
// it. A wait broken by a signal is waited again.
ChildOutcome RunChild(ProcessRunner& runner, const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment);

}  // namespace dornake
