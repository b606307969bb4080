/*
 * Spawns a program on its own pseudo-terminal and gathers its raw output until a byte count, a
 * silence or a deadline is reached. Both reading methods go through Pump, which appends to the one
 * output buffer, so counts run from the program's start and not from the call. MillisecondsToBytes
 * builds on this to time a start-up.
 */
#include "bench/raw_start.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "process/process_strings.h"

namespace dornake::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero, since poll takes a negative timeout as a wait without end.
int LeftMs(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

RawStart::RawStart(const RawProgram& program) : terminal_(25, 80) {
  std::vector<std::string> argv{program.program};
  argv.insert(argv.end(), program.arguments.begin(), program.arguments.end());
  const NullEndedArray arguments(argv);
  const NullEndedArray environment(program.environment);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // In a session of its own, the first terminal opened without O_NOCTTY is its
  // controlling one.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // The slave is opened by name in the child, after the new session exists, because opening it is
  // what makes it the controlling terminal; the two copies then serve as output and error.
  posix_spawn_file_actions_addopen(&actions, 0, terminal_.SlaveName().c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  if (!program.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, program.working_directory.c_str());
  }
  const int failed = posix_spawn(&pid_, program.program.c_str(), &actions, &attributes,
                                 arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Thrown from the constructor, so the destructor does not run and kill never gets the initial
  // pid_ of -1, which would signal every process it may.
  if (failed != 0) throw std::runtime_error("can't start " + program.program);
  // Only the child keeps the slave open, so that its end is seen as a hang-up.
  close(terminal_.TakeSlave());
}

RawStart::~RawStart() {
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// A timeout, a hang-up and a read error all give false; callers tell them apart only by the time
// left.
bool RawStart::Pump(int timeout_ms) {
  pollfd ready{terminal_.master(), POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return false;
  char chunk[4096];
  const ssize_t got = read(terminal_.master(), chunk, sizeof chunk);
  if (got <= 0) return false;
  output_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

bool RawStart::ReadBytes(std::size_t count, std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (output_.size() < count) {
    if (!Pump(LeftMs(end)) && LeftMs(end) == 0) return false;
  }
  return true;
}

// The deadline is checked between reads, so the last wait may pass it by up to `quiet`.
void RawStart::ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (LeftMs(end) > 0 && Pump(static_cast<int>(quiet.count()))) {
  }
}

long RawStart::PageFaults() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis: state is field 3, minflt 10,
  // majflt 12.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  if (values.size() < 10) throw std::runtime_error("no page faults in /proc/<pid>/stat");
  // values[0] is field 3, so field 10 is values[7] and field 12 is values[9].
  return std::stol(values[7]) + std::stol(values[9]);
}

double MillisecondsToBytes(const RawProgram& program, std::size_t bytes) {
  // The clock starts before the terminal is made, so its creation and the spawn are counted;
  // killing and reaping come after the result is computed.
  const Clock::time_point start = Clock::now();
  RawStart run(program);
  if (!run.ReadBytes(bytes, std::chrono::seconds(10))) {
    throw std::runtime_error(program.program + " wrote " + std::to_string(run.output().size()) +
                             " of the " + std::to_string(bytes) + " bytes of its first frame");
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace dornake::bench
