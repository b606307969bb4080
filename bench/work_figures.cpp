#include "bench/work_figures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/temp_directory.h"

namespace dornake::bench {

namespace {

// Runs `argv` with its standard output read into the result and its standard error
// into `errors`; throws unless it exits 0.
std::string Output(const std::vector<std::string>& argv, const std::string& errors) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    const int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (error_file >= 0) dup2(error_file, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& arg : argv) command += arg + " ";
    std::ifstream error_text(errors);
    const std::string said((std::istreambuf_iterator<char>(error_text)), {});
    throw std::runtime_error("failed: " + command + "\n" +
                             said.substr(said.size() > 2000 ? said.size() - 2000 : 0));
  }
  return output;
}

// "name value" lines.
std::map<std::string, double> Values(const std::string& text) {
  std::map<std::string, double> values;
  std::istringstream lines(text);
  std::string name;
  double value = 0;
  while (lines >> name >> value) values[name] = value;
  return values;
}

struct Counted {
  double instructions;
  std::map<std::string, double> printed;
};

// The instructions that callgrind counted between the bench's toggles.
Counted Count(const Programs& programs, const std::vector<std::string>& arguments) {
  const testing::TempDirectory folder;
  const std::string out_file = folder.File("callgrind.out");
  std::vector<std::string> argv = {programs.valgrind, "--tool=callgrind", "--collect-atstart=no",
                                   "--callgrind-out-file=" + out_file, programs.work_bench};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Counted counted{0, Values(Output(argv, folder.File("errors")))};
  std::ifstream profile(out_file);
  std::string line;
  bool found = false;
  while (std::getline(profile, line)) {
    for (const char* head : {"totals:", "summary:"}) {
      if (line.rfind(head, 0) == 0) {
        counted.instructions = std::stod(line.substr(std::strlen(head)));
        found = true;
      }
    }
  }
  if (!found) throw std::runtime_error("callgrind wrote no totals to " + out_file);
  return counted;
}

Figure WorkFigure(std::string key, std::string label, double value, std::string unit) {
  Figure figure;
  figure.section = "work";
  figure.key = std::move(key);
  figure.label = std::move(label);
  figure.value = value;
  figure.unit = std::move(unit);
  return figure;
}

}  // namespace

void MeasureWork(const Programs& programs, Report& report) {
  if (programs.valgrind.empty()) {
    report.Unavailable("work", "typing", "Work: typing a key in-process",
                       "valgrind is not installed");
    return;
  }
  constexpr int kTyped = 30;
  const Counted enter_only = Count(programs, {"type", "0"});
  const Counted typed = Count(programs, {"type", std::to_string(kTyped)});
  const Counted edited = Count(programs, {"edit"});

  const double per_key = std::round((typed.instructions - enter_only.instructions) / kTyped);
  Figure typing =
      WorkFigure("typing", "Work: typing a character in-process", per_key, "instructions/key");
  typing.beside = std::to_string(kTyped) + " characters typed, less Enter alone";
  typing.target = "<= 5000";
  typing.met = per_key <= 5000;
  typing.data = {{"keys", kTyped}, {"enter_alone", enter_only.instructions}};
  report.Add(std::move(typing));

  const double edit_keys = edited.printed.at("keys");
  const double per_edit = std::round((edited.instructions - enter_only.instructions) / edit_keys);
  Figure editing =
      WorkFigure("editing", "Work: a mix of editing keys in-process", per_edit, "instructions/key");
  editing.beside = Number(edit_keys) + " keys: typing, moves, insert, Backspace";
  editing.data = {{"keys", edit_keys}};
  report.Add(std::move(editing));

  for (const char* operation : {"load", "save"}) {
    const testing::TempDirectory folder;
    const Counted file = Count(programs, {operation, folder.path().string()});
    Figure figure =
        WorkFigure(operation, std::string("Work: ") + operation + " eight settings of 32,767 bytes",
                   file.instructions, "instructions");
    figure.beside = Number(file.printed.at("bytes")) + " bytes in DORNAKE.CFG";
    figure.data = {{"file_bytes", file.printed.at("bytes")},
                   {"per_byte", file.instructions / file.printed.at("bytes")}};
    report.Add(std::move(figure));
  }
}

}  // namespace dornake::bench
