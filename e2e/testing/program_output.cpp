/*
 * Runs a program to its end without a terminal and returns its exit code with all it wrote to
 * standard output and standard error. Both streams go to files in a temporary folder, which are
 * read back once the program has ended, so a long output can't stall on a full pipe.
 */
#include "e2e/testing/program_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "process/process_strings.h"
#include "testing/temp_directory.h"

namespace dornake::e2e {

ProgramOutput RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
  const testing::TempDirectory logs;
  const std::string out = logs.File("out");
  const std::string err = logs.File("err");
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const NullEndedArray argv(words);
  const NullEndedArray envp(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does no PATH search, so program must be a
  // path.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // An exit with 3 gives 3; death by a signal gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, logs.Read("out"), logs.Read("err")};
}

}  // namespace dornake::e2e
