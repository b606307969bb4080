/*
 * Runs a program in a child process and gathers its output and exit status against one deadline.
 * RunProgram forks, and the child sets up its descriptors, folder and limit before the exec. The
 * parent reads with Collect until both pipes end, then waits with AwaitExit. If either runs out of
 * time the child is killed, and in both cases waitpid collects it, so that no zombie is left.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "process/process_strings.h"
#include "testing/temp_directory.h"

namespace dornake::testing {

namespace {

constexpr int kOutputFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;

// Reads both pipes until both are closed or the deadline passes.
bool Collect(int out_fd, int err_fd, std::string& out, std::string& err,
             std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // A poll broken off by a signal goes round again, with the time left worked out anew.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also leads to the read, which then gives 0 and counts the pipe as
      // closed.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        // poll passes over a negative descriptor, so a finished pipe cannot wake the loop again.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

// Whether the child exits before the deadline (it may have closed its output long before).
bool AwaitExit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // A pidfd becomes readable when the process ends, so poll can wait for the exit with a time
  // limit, which waitpid does not offer.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return true;  // no pidfd: the wait that follows has no deadline
  pollfd exited{pidfd, POLLIN, 0};
  int ready = 0;
  do {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Kept at 0 or more, since a negative timeout makes poll wait without end. With 0 it still
    // notices a child that has already exited.
    ready = poll(&exited, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
  } while (ready < 0 && errno == EINTR);
  close(pidfd);
  return ready == 1;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory, std::chrono::milliseconds deadline) {
  RunOptions options;
  options.deadline = deadline;
  return RunProgram(program, arguments, environment, directory, options);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::filesystem::path& directory, const RunOptions& options) {
  const auto until = std::chrono::steady_clock::now() + options.deadline;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Built before the fork, so that the child need not allocate: a lock held by another thread at
  // the fork would stay locked there.
  const NullEndedArray argv(arguments);
  const NullEndedArray envp(environment);
  const std::string folder = directory.string();
  const std::string input = options.input.string();
  const std::string output = options.output.string();
  rlimit size_limit{};
  getrlimit(RLIMIT_FSIZE, &size_limit);
  if (options.file_size_limit) size_limit.rlim_cur = *options.file_size_limit;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.own_session) setsid();
    const int in_fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out_fd = output.empty() ? out_pipe[1] : open(output.c_str(), kOutputFlags, 0600);
    // Sharing one open file means sharing its offset, so output and errors follow each other
    // instead of overwriting.
    const int err_fd = output.empty() ? err_pipe[1] : out_fd;
    // The copies made by dup2 lack close-on-exec and survive the exec, while the pipe ends close
    // by themselves. Relative input and output paths are opened before the chdir, but a relative
    // program path is looked up after it.
    if (in_fd < 0 || out_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
        dup2(err_fd, 2) < 0 || chdir(folder.c_str()) != 0 ||
        setrlimit(RLIMIT_FSIZE, &size_limit) != 0) {
      _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramRun run;
  run.finished = Collect(out_pipe[0], err_pipe[0], run.out, run.err, until);
  close(out_pipe[0]);
  close(err_pipe[0]);
  if (run.finished) run.finished = AwaitExit(pid, until);
  if (!run.finished) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exit_status at -1; 127 is also what a failed setup or exec
  // gives.
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (!output.empty()) run.out = ReadFileBytes(output);
  return run;
}

std::filesystem::path BinaryDirectory() {
  const char* directory = std::getenv("DORNAKE_BINARY_DIR");
  if (directory == nullptr) throw std::runtime_error("DORNAKE_BINARY_DIR is not set");
  return directory;
}

}  // namespace dornake::testing
