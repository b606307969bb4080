/*
 * Helpers for tests that work on real files and real process rights. The working directory and the
 * umask belong to the whole process, so objects that change the same one must be destroyed in the
 * reverse order of their making. RunAsNobody forks because a process that has given up root with
 * setuid cannot take it back; the child's answer comes home through a pipe.
 */
#include "setup/testing/scratch_directory.h"

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "console/model/failure.h"

namespace dornake::testing {

namespace {

constexpr int kChildTimeoutMs = 30000;
// The child's answer when it could not give up its rights; a task must not return this one byte as
// its own text.
constexpr char kCannotDrop = '\x01';

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("getcwd failed");
  return buffer;
}

}  // namespace

ScratchDirectory::ScratchDirectory()
    : previous_(CurrentDirectory()), path_(folder_.path().string()) {
  if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

// Back to the folder of before, and then the folder goes with everything in it.
ScratchDirectory::~ScratchDirectory() {
  // The form with an error code does not throw, as a throw out of a destructor would end the
  // program.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

ScopedUmask::ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() {
  ::umask(previous_);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

mode_t PermissionBits(const std::string& path) {
  struct stat status {};
  // lstat looks at a link itself, not at its target. The all-ones result cannot be mistaken for
  // real bits, which are masked to 07777.
  if (::lstat(path.c_str(), &status) != 0) return static_cast<mode_t>(-1);
  return status.st_mode & 07777;
}

std::optional<std::string> FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunEnd& end) {
    if (end.kind == RunEnd::Kind::Failure) return std::string(FailureWords(end.failure));
    return end.kind == RunEnd::Kind::Break ? "<break>" : "<normal end>";
  }
  return std::nullopt;
}

std::optional<std::string> RunAsNobody(const std::function<std::string()>& task) {
  if (::geteuid() != 0) return std::nullopt;
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string answer;
    // The groups go before the user: after setuid the process no longer has the right to change
    // them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
      answer = std::string(1, kCannotDrop);
    } else {
      try {
        answer = task();
      } catch (...) {
        answer = "<exception in the child>";
      }
    }
    const char* data = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      const ssize_t written = ::write(pipe_ends[1], data, left);
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  pollfd ready{pipe_ends[0], POLLIN, 0};
  for (;;) {
    // The 30 seconds start anew with each piece of output, so they limit a silence and not the
    // whole run.
    const int polled = ::poll(&ready, 1, kChildTimeoutMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      ::kill(child, SIGKILL);
      answer = "<child timed out>";
      break;
    }
    char buffer[4096];
    const ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
    // A read of 0 is the end of the pipe, which can come only because the parent has closed its
    // own write end.
    if (count <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (answer == std::string(1, kCannotDrop)) return std::nullopt;
  return answer;
}

}  // namespace dornake::testing
