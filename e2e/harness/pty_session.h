#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/harness/screen_snapshot.h"
#include "e2e/harness/virtual_terminal.h"

namespace dornake::e2e {

struct SessionOptions {
  std::string program;
  std::vector<std::string> arguments;    // after the program's name
  std::vector<std::string> environment;  // the child's whole environment, "NAME=value"
  std::string working_directory;         // empty: this process's
  TerminalSize size;
  // Standard input from this file instead of the terminal (output stays on the terminal).
  std::optional<std::string> standard_input_file;
  // Whether the terminal obeys "CSI 8 ; rows ; columns t" by changing its size.
  bool obey_resize_requests = false;
  // The terminal's settings before the start; the kernel's defaults without.
  std::optional<termios> initial_settings;
  // Bytes the terminal was sent before the program started, as a shell or another
  // program leaves it (a cursor style, a mode); its answers to them are dropped.
  std::string terminal_setup;
  // Keys typed before the program starts, while the terminal is in the settings above.
  std::string typed_ahead;
  // How long the terminal's answers take to reach the program, as over a slow link.
  std::chrono::milliseconds answer_delay{0};
};

// TERM=xterm-256color, LANG=C.UTF-8 and a PATH: the environment of a plain terminal.
std::vector<std::string> TerminalEnvironment();

struct ExitStatus {
  bool signalled = false;
  int code = 0;    // the exit status, when not signalled
  int signal = 0;  // the signal that ended it, when signalled

  static ExitStatus Exited(int code) { return {false, code, 0}; }
  static ExitStatus Killed(int signal) { return {true, 0, signal}; }
  bool operator==(const ExitStatus&) const = default;
  std::string Describe() const;
};

// A program running in a pseudo-terminal of its own (a new session with the terminal
// as its controlling terminal) whose output a reader thread feeds into a
// VirtualTerminal. Every wait has a timeout.
class PtySession {
 public:
  // Starts the program; throws std::runtime_error when it cannot be started.
  explicit PtySession(const SessionOptions& options);
  // Kills the program's process group if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Bytes as the terminal sends them for keys typed.
  void Type(std::string_view bytes);

  // Waits until `condition` holds for the screen; false when the time ran out first,
  // or when the output ended with the condition unmet.
  bool WaitFor(const Condition& condition, std::chrono::milliseconds timeout);
  ScreenSnapshot Screen() const;
  std::uint64_t BytesReceived() const;
  // Every byte the program wrote, in order.
  std::string Transcript() const;
  // Whether the terminal has read everything: every holder of the terminal closed it.
  bool OutputEnded() const;

  // The exit status, once the program has ended (and its output has been read, where
  // nothing else holds the terminal); no value when the time ran out first.
  std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout);
  void Signal(int signal);
  // The terminal goes away: the program's side hangs up.
  void CloseMaster();

  // The terminal's settings now, and as they were before the program started.
  termios Settings() const;
  const termios& InitialSettings() const { return initial_settings_; }

  // Bytes for the terminal as another program on it would send them, not the program
  // under test (what the terminal does with them shows how it was left).
  void FeedTerminal(std::string_view bytes);

  // Changes the terminal's size as a window would; the kernel sends SIGWINCH.
  void Resize(TerminalSize size);
  // Every window size request the program sent.
  std::vector<TerminalSize> ResizeRequests() const;
  // How many of the terminal's answers, each one write, have been written for the program
  // to read (counted once written).
  int AnswersSent() const { return answers_sent_.load(); }

  pid_t pid() const { return pid_; }

 private:
  void Spawn(const SessionOptions& options, int slave);
  void ReadOutput();
  void ResizeLocked(TerminalSize size);
  void WriteAll(std::string_view bytes);
  void StopReader();
  // Writes the delayed answers as they fall due, until stopped.
  void SendAnswersLate();
  void StopAnswers();

  const bool obey_resize_requests_;
  int master_ = -1;
  int stop_event_ = -1;
  pid_t pid_ = -1;
  int pid_fd_ = -1;
  termios initial_settings_{};
  std::optional<ExitStatus> exit_status_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  VirtualTerminal terminal_;
  std::vector<TerminalSize> resize_requests_;
  std::string transcript_;
  std::uint64_t generation_ = 0;
  bool output_ended_ = false;

  std::mutex write_mutex_;
  std::thread reader_;

  const std::chrono::milliseconds answer_delay_;
  std::atomic<int> answers_sent_{0};
  std::mutex answers_mutex_;
  std::condition_variable answers_changed_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> late_answers_;
  bool stop_answers_ = false;
  std::thread answerer_;
};

}  // namespace dornake::e2e
