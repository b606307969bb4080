#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "console/model/console.h"
#include "console/terminal/open_host.h"
#include "process/process_strings.h"
#include "setup/admin/input_file.h"
#include "setup/admin/run_command_line.h"
#include "process/file_size_signal.h"
#include "setup/file/file_system.h"
#include "setup/flow/setup_flow.h"
#include "setup/interpreter/process_runner.h"

namespace {

std::string ProgramDirectory() {
  char path[PATH_MAX];
  // readlink writes no ending zero, so the string is built from the returned length. A failed read
  // falls back to the current directory.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "." : program.substr(0, slash);
}

int RunInteractive(std::int64_t lock_wait_milliseconds) {
  std::unique_ptr<dornake::ConsoleHost> host = dornake::OpenConsoleHost();
  // The console refers to the host, so the host is declared first and destroyed last.
  dornake::Console console(*host);
  dornake::SetupSystem system{
      dornake::RealFileSystem(),
      {dornake::RealProcessRunner(), dornake::EnvironmentCopy(),
       dornake::DirectoryWhenAsked(ProgramDirectory)},
      lock_wait_milliseconds,
  };
  return dornake::RunSetup(console, system);
}

// A C stream written as std::ostream writes through stdio_sync_filebuf: a write
// that falls short, or a flush that fails, marks it failed, and once failed it writes no more.
class StdioText {
 public:
  explicit StdioText(std::FILE* file) : file_(file) {}
  void write(const char* text, std::ptrdiff_t size) {
    const auto length = static_cast<std::size_t>(size);
    if (good_) good_ = std::fwrite(text, 1, length, file_) == length;
  }
  void flush() {
    if (good_) good_ = std::fflush(file_) == 0;
  }
  explicit operator bool() const { return good_; }

 private:
  std::FILE* file_;
  bool good_ = true;
};

int ChangeDirectory(const std::string& path) {
  // Failure is given as a negative error number, so ENOENT comes back as -ENOENT.
  return ::chdir(path.c_str()) == 0 ? 0 : -errno;
}

}  // namespace

// No <iostream> nor any std::ostream: the locale they carry would be linked in and
// relocated before the form on every start. The command line writes through stdio as
// std::cout and std::cerr do.
int main(int argc, char** argv) {
  if (argc <= 1) return RunInteractive(dornake::kDefaultLockWaitMilliseconds);
  const dornake::IgnoredFileSizeSignal size_limit;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  StdioText output(stdout);
  StdioText error(stderr);
  dornake::CommandLineSystem system{
      dornake::RealFileSystem(),
      ChangeDirectory,
      RunInteractive,
      dornake::ReadTerminalEnvironment().utf8,
      output,
      error,
      dornake::ReadInput,
      [] { return std::time(nullptr); },
  };
  return dornake::RunCommandLine(arguments, system);
}
