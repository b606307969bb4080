// A stand-in for a command interpreter in the tests: writes what it was given (its
// arguments, environment, working directory, signal handling and terminal) to the file
// named by DORNAKE_RECORD, then ends with the status in DORNAKE_EXIT.
//   DORNAKE_SAY=text        written to standard output first
//   DORNAKE_INTERRUPT=1     sends SIGINT and SIGQUIT to its parent first
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

const char* Disposition(int signal_number) {
  struct sigaction action {};
  sigaction(signal_number, nullptr, &action);
  if (action.sa_handler == SIG_IGN) return "ignored";
  if (action.sa_handler == SIG_DFL) return "default";
  return "caught";
}

std::string TerminalName(int fd) {
  const char* name = ttyname(fd);
  return name == nullptr ? "-" : name;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* say = std::getenv("DORNAKE_SAY")) {
    std::fputs(say, stdout);
    std::fflush(stdout);
  }
  if (const char* interrupt = std::getenv("DORNAKE_INTERRUPT"); interrupt && *interrupt == '1') {
    kill(getppid(), SIGINT);
    kill(getppid(), SIGQUIT);
  }
  const char* record_path = std::getenv("DORNAKE_RECORD");
  if (record_path == nullptr) return 100;
  FILE* record = std::fopen(record_path, "w");
  if (record == nullptr) return 101;

  for (int i = 0; i < argc; ++i) std::fprintf(record, "arg:%s\n", argv[i]);
  for (char** entry = environ; *entry != nullptr; ++entry) std::fprintf(record, "env:%s\n", *entry);
  char cwd[4096];
  std::fprintf(record, "cwd:%s\n", getcwd(cwd, sizeof cwd) != nullptr ? cwd : "-");
  std::fprintf(record, "sigint:%s\n", Disposition(SIGINT));
  std::fprintf(record, "sigquit:%s\n", Disposition(SIGQUIT));
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  std::fprintf(record, "sigchld-blocked:%d\n", sigismember(&blocked, SIGCHLD));
  std::fprintf(record, "stdin:%s\n", TerminalName(0).c_str());
  std::fprintf(record, "stdout:%s\n", TerminalName(1).c_str());
  std::fprintf(record, "stderr:%s\n", TerminalName(2).c_str());
  termios mode{};
  if (tcgetattr(0, &mode) == 0) {
    std::fprintf(record, "canonical:%d\n", (mode.c_lflag & ICANON) != 0 ? 1 : 0);
    std::fprintf(record, "echo:%d\n", (mode.c_lflag & ECHO) != 0 ? 1 : 0);
    std::fprintf(record, "signals:%d\n", (mode.c_lflag & ISIG) != 0 ? 1 : 0);
  }
  std::fprintf(record, "sigxfsz:%s\n", Disposition(SIGXFSZ));
  std::fclose(record);

  const char* status = std::getenv("DORNAKE_EXIT");
  return status == nullptr ? 0 : std::atoi(status);
}
