#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>

#include "setup/admin/text_out.h"
#include "setup/file/file_system.h"

namespace dornake {

// What a run with arguments reaches outside itself.
struct CommandLineSystem {
  FileSystem& files;
  // chdir(2): 0 or minus the errno.
  std::function<int(const std::string&)> change_directory;
  // The full-screen run, for arguments that ask for nothing but a folder (and --wait):
  // given how long its save waits for another program's lock, in milliseconds.
  std::function<int(std::int64_t)> run_interactive;
  bool utf8 = false;  // whether the locale's character set is UTF-8
  TextOut out;
  TextOut err;
  // The whole of a file, or of standard input for "-": 0 or minus the errno (ReadInput).
  std::function<int(const std::string&, std::string&)> read_input;
  std::function<std::time_t()> now;
};

// The program started with `arguments` (those after its name): parses them, reads the
// file of --set-from (named from where the program started), goes to the folder of each
// -C in turn, and runs what they ask for. Gives the exit status.
int RunCommandLine(std::span<const std::string> arguments, CommandLineSystem& system);

}  // namespace dornake
