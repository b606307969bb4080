/*
 * Implements the interpreter's system calls on POSIX: looking at paths, listing folders, running a
 * program to its end and talking to the terminal. The class holds no state, so one shared object
 * serves every caller. Failures come back as values, not exceptions, and the caller words the
 * message.
 */
#include "command/command_system.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "command/key_wait.h"
#include "process/process_strings.h"

namespace dornake::command {

namespace {

class SystemCalls : public CommandSystem {
 public:
  PathKind KindOf(const std::string& path) override {
    struct stat info {};
    // Any failure of stat counts as Missing, a dangling link or a folder that may not be searched
    // included.
    if (stat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    return PathKind::Other;
  }

  std::optional<std::vector<std::string>> ListDirectory(const std::string& directory) override {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }

  bool IsProgram(const std::string& path) override {
    // The kind is checked first because X_OK also holds for a folder that may be searched.
    return KindOf(path) == PathKind::File && access(path.c_str(), X_OK) == 0;
  }

  ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) override {
    const NullEndedArray argv(arguments);
    const NullEndedArray envp(environment);
    pid_t pid = 0;
    ProgramEnd end;
    // posix_spawn returns the error number itself. With no file actions the child inherits this
    // process's standard streams, so its output appears with the interpreter's own.
    end.start_error =
        posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (end.start_error != 0) return end;
    int status = 0;
    // A signal handler can interrupt the wait, which is then taken up again; giving up would leave
    // the child's end uncollected.
    while (waitpid(pid, &status, 0) == -1) {
      if (errno != EINTR) return end;  // its end was taken elsewhere: nothing to tell
    }
    // WEXITSTATUS and WTERMSIG mean something only for their own kind of end, so the field that
    // does not apply stays 0.
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
  }

  bool AtTerminal() override { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

  void WaitForKey(std::string_view prompt) override {
    WaitForKeyAt(STDIN_FILENO, STDOUT_FILENO, prompt);
  }
};

}  // namespace

CommandSystem& RealCommandSystem() {
  static SystemCalls calls;
  return calls;
}

}  // namespace dornake::command
