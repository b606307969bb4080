#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/startup_figures.h"
#include "bench/startup_programs.h"
#include "bench/stepped_run.h"
#include "testing/temp_directory.h"

namespace dornake::bench {

namespace {

// How many runs a count is the least of: a fault or two comes and goes with the cache.
constexpr int kCountedRuns = 5;

long FewestPageFaults(const RawProgram& program) {
  long fewest = -1;
  for (int run = 0; run < kCountedRuns; ++run) {
    RawStart started(program);
    started.ReadUntilQuiet(kQuiet, kStepTimeout);
    const long faults = started.PageFaults();
    fewest = fewest < 0 ? faults : std::min(fewest, faults);
  }
  return fewest;
}

// The calls of a trace of `strace -f -o`, the one the program waits in included; signals,
// exits and the ends of calls resumed are no calls.
long CallsTraced(const std::string& trace) {
  std::ifstream lines(trace);
  long calls = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t text = line.find(' ') + 1;  // after the process id
    if (line.compare(text, 3, "---") == 0 || line.compare(text, 3, "+++") == 0 ||
        line.compare(text, 4, "<...") == 0) {
      continue;
    }
    ++calls;
  }
  return calls;
}

// The process strace started: its only child.
pid_t Tracee(pid_t strace) {
  std::ifstream children("/proc/" + std::to_string(strace) + "/task/" + std::to_string(strace) +
                         "/children");
  pid_t child = -1;
  if (!(children >> child)) throw std::runtime_error("strace started nothing");
  return child;
}

// The system calls from exec to the first wait for a key: the program under strace until
// it waits quietly, then killed there, so that the wait is the last call traced.
long CallsToFirstWait(const Programs& programs, const RawProgram& program) {
  const testing::TempDirectory folder;
  const std::string trace = folder.File("trace");
  RawProgram traced = program;
  traced.program = programs.strace;
  traced.arguments = {"-f", "-o", trace, program.program};
  traced.arguments.insert(traced.arguments.end(), program.arguments.begin(),
                          program.arguments.end());
  RawStart run(traced);
  run.ReadUntilQuiet(kQuiet, kStepTimeout);
  kill(Tracee(run.pid()), SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream written(trace);
    const std::string text((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    if (text.find("+++ killed by SIGKILL +++") != std::string::npos) return CallsTraced(trace);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("strace did not see " + program.program + " end");
}

Figure CountFigure(std::string key, std::string label, long value, long floor, long most,
                   std::string unit, std::string how) {
  Figure figure;
  figure.section = "startup";
  figure.key = std::move(key);
  figure.label = std::move(label);
  figure.value = static_cast<double>(value);
  figure.unit = std::move(unit);
  figure.beside = "the C floor " + std::to_string(floor) + "; " + std::move(how);
  figure.target = "<= " + std::to_string(most);
  figure.met = value <= most;
  figure.data = {{"floor", static_cast<double>(floor)}};
  return figure;
}

}  // namespace

void MeasureStartupCounts(const Programs& programs, const std::string& frame, Report& report) {
  const testing::TempDirectory folder;
  const StartupPrograms started = StartupProgramsIn(programs, folder);
  const RawProgram floor = FloorProgram(programs, folder, frame);
  report.Add(CountFigure("page_faults", "Start-up: page faults to the first key wait",
                         FewestPageFaults(started.setup), FewestPageFaults(floor), 65, "faults",
                         "minor and major, fewest of " + std::to_string(kCountedRuns) +
                             " runs (/proc/<pid>/stat)"));
  if (programs.strace.empty()) {
    report.Unavailable("startup", "system_calls", "Start-up: system calls to the first key wait",
                       "strace is not installed");
    return;
  }
  report.Add(CountFigure("system_calls", "Start-up: system calls to the first key wait",
                         CallsToFirstWait(programs, started.setup),
                         CallsToFirstWait(programs, floor), 55, "calls",
                         "exec and the wait included (strace -f)"));
}

}  // namespace dornake::bench
