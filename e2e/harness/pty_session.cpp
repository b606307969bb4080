/*
 * Runs a program on its own pseudo-terminal and plays the terminal's part: a reader thread takes
 * output from the master side, feeds it to the virtual terminal and sends back the answers. The
 * constructor prepares the descriptors, writes the typed-ahead keys, forks and only then starts
 * the threads. mutex_ covers the screen, transcript and end-of-output flag, write_mutex_ orders
 * writes to the master, and answers_mutex_ covers the queue of delayed answers. Both threads have
 * to be joined before the descriptors they use are closed.
 */
#include "e2e/harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "testing/pseudo_terminal.h"

namespace dornake::e2e {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + strerror(errno));
}

// The pointers lead into the strings of `texts`, so that vector must stay alive and unchanged
// while they are used; execve needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(int slave, int error_pipe, const char* directory,
                            const char* input_file, char* const* argv, char* const* envp) {
  // Sends errno up the pipe for Spawn to throw in the parent; _exit skips the exit handlers and
  // stream buffers copied from the parent.
  const auto fail = [error_pipe]() {
    const int error = errno;
    (void)!write(error_pipe, &error, sizeof error);
    _exit(127);
  };
  // Only a session leader without a controlling terminal can take one, so setsid comes before
  // TIOCSCTTY.
  if (setsid() < 0) fail();
  if (ioctl(slave, TIOCSCTTY, 0) < 0) fail();
  for (int fd = 0; fd <= 2; ++fd) {
    if (dup2(slave, fd) < 0) fail();
  }
  if (slave > 2) close(slave);
  // Opened before chdir, so a relative path counts from the parent's folder, and after the dup2
  // loop, which would otherwise overwrite descriptor 0.
  if (input_file != nullptr) {
    const int input = open(input_file, O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0) fail();
    close(input);
  }
  if (directory != nullptr && chdir(directory) < 0) fail();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  // Ignored signals and the signal mask survive execve, so without this the program would inherit
  // the test runner's.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(argv[0], argv, envp);
  fail();
  _exit(127);
}

}  // namespace

std::vector<std::string> TerminalEnvironment() {
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/tmp"};
}

std::string ExitStatus::Describe() const {
  if (!signalled) return "exit status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

PtySession::PtySession(const SessionOptions& options)
    : obey_resize_requests_(options.obey_resize_requests),
      terminal_(options.size),
      answer_delay_(options.answer_delay) {
  FeedTerminal(options.terminal_setup);
  testing::PseudoTerminal terminal(options.size.rows, options.size.columns,
                                   options.initial_settings ? &*options.initial_settings : nullptr);
  master_ = terminal.TakeMaster();
  const int slave = terminal.TakeSlave();
  if (tcgetattr(master_, &initial_settings_) < 0) Fail("tcgetattr");
  stop_event_ = eventfd(0, EFD_CLOEXEC);
  if (stop_event_ < 0) Fail("eventfd");
  // Written before the fork and while `slave` is open, so the terminal takes the keys under its
  // initial settings.
  WriteAll(options.typed_ahead);
  try {
    Spawn(options, slave);
  } catch (...) {
    // A throwing constructor runs no destructor, so the descriptors are closed here.
    close(slave);
    close(stop_event_);
    close(master_);
    throw;
  }
  // As long as this process held the slave side, the reader would never see the end of the output.
  close(slave);
  if (answer_delay_.count() > 0) answerer_ = std::thread([this] { SendAnswersLate(); });
  reader_ = std::thread([this] { ReadOutput(); });
}

void PtySession::SendAnswersLate() {
  std::unique_lock lock(answers_mutex_);
  while (!stop_answers_) {
    if (late_answers_.empty()) {
      answers_changed_.wait(lock);
      continue;
    }
    const auto due = late_answers_.front().first;
    if (std::chrono::steady_clock::now() < due) {
      answers_changed_.wait_until(lock, due);
      continue;
    }
    const std::string answer = std::move(late_answers_.front().second);
    late_answers_.pop_front();
    // Released because the write can block, and the reader needs this mutex to queue further
    // answers.
    lock.unlock();
    WriteAll(answer);
    ++answers_sent_;
    lock.lock();
  }
}

void PtySession::StopAnswers() {
  if (!answerer_.joinable()) return;
  {
    // Set under the mutex so the change cannot fall between the thread's check of the flag and its
    // wait. Answers still queued are not sent.
    std::lock_guard lock(answers_mutex_);
    stop_answers_ = true;
  }
  answers_changed_.notify_all();
  answerer_.join();
}

void PtySession::FeedTerminal(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  std::string dropped;
  terminal_.Feed(bytes, dropped);
  changed_.notify_all();
}

void PtySession::Spawn(const SessionOptions& options, int slave) {
  std::vector<std::string> argument_texts{options.program};
  argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment_texts = options.environment;
  // Built before the fork, as the child may not allocate memory.
  std::vector<char*> argv = Pointers(argument_texts);
  std::vector<char*> envp = Pointers(environment_texts);
  const char* directory =
      options.working_directory.empty() ? nullptr : options.working_directory.c_str();
  const char* input_file =
      options.standard_input_file ? options.standard_input_file->c_str() : nullptr;

  int error_pipe[2];
  // Close-on-exec makes the pipe tell the outcome: a successful execve closes the child's end and
  // the read gives 0, while a failure delivers the child's errno.
  if (pipe2(error_pipe, O_CLOEXEC) < 0) Fail("pipe2");
  pid_ = fork();
  if (pid_ < 0) {
    close(error_pipe[0]);
    close(error_pipe[1]);
    Fail("fork");
  }
  if (pid_ == 0) {
    close(error_pipe[0]);
    ExecChild(slave, error_pipe[1], directory, input_file, argv.data(), envp.data());
  }
  close(error_pipe[1]);
  int child_error = 0;
  ssize_t got;
  do {
    got = read(error_pipe[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(error_pipe[0]);
  if (got > 0) {
    waitpid(pid_, nullptr, 0);
    errno = child_error;
    Fail("cannot start " + options.program);
  }
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

PtySession::~PtySession() {
  // setsid made the program leader of its own group, so the negative pid also reaches children
  // that stayed in that group. Once reaped, the pid may belong to another process, hence the check
  // of exit_status_.
  if (!exit_status_ && pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  StopReader();
  StopAnswers();
  if (master_ >= 0) close(master_);
  if (stop_event_ >= 0) close(stop_event_);
  if (pid_fd_ >= 0) close(pid_fd_);
}

void PtySession::StopReader() {
  if (!reader_.joinable()) return;
  const std::uint64_t one = 1;
  (void)!write(stop_event_, &one, sizeof one);
  reader_.join();
}

void PtySession::ReadOutput() {
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_event_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Stopping wins over pending output and returns without setting output_ended_; CloseMaster
    // sets that itself.
    if (fds[1].revents != 0) return;
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // EIO: every holder of the terminal's other side closed it
    std::string replies;
    {
      std::lock_guard lock(mutex_);
      const std::string_view bytes(buffer, static_cast<std::size_t>(got));
      transcript_.append(bytes);
      terminal_.Feed(bytes, replies);
      for (const TerminalSize& request : terminal_.TakeResizeRequests()) {
        resize_requests_.push_back(request);
        if (obey_resize_requests_) ResizeLocked(request);
      }
      ++generation_;
    }
    // Answered before anyone sees the screen, as a terminal answers while it draws.
    if (!replies.empty() && answer_delay_.count() > 0) {
      std::lock_guard lock(answers_mutex_);
      late_answers_.emplace_back(std::chrono::steady_clock::now() + answer_delay_, replies);
      answers_changed_.notify_all();
    } else if (!replies.empty()) {
      WriteAll(replies);
      ++answers_sent_;
    }
    changed_.notify_all();
  }
  {
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    ++generation_;
  }
  changed_.notify_all();
}

void PtySession::WriteAll(std::string_view bytes) {
  std::lock_guard lock(write_mutex_);
  // A write may take only part of the bytes; the rest goes out under the same lock, so keys and
  // answers do not mix. On failure, or with the master closed, the remainder is dropped silently.
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtySession::Type(std::string_view bytes) {
  WriteAll(bytes);
}

bool PtySession::WaitFor(const Condition& condition, std::chrono::milliseconds timeout) {
  // Looked at whenever output arrives, and every few milliseconds besides, for
  // conditions on more than the screen (the terminal's settings, a file).
  constexpr std::chrono::milliseconds kLookAgain{10};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Called with mutex_ held: a condition that calls Screen() or Transcript() would deadlock,
    // while Settings() takes no lock. Checked before the deadline and the end of output, so a zero
    // timeout still gets one look and the last screen counts.
    if (condition.holds(terminal_.Snapshot())) return true;
    if (output_ended_) return false;  // nothing on the screen will change any more
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    changed_.wait_until(lock, std::min(deadline, now + kLookAgain));
  }
}

ScreenSnapshot PtySession::Screen() const {
  std::lock_guard lock(mutex_);
  return terminal_.Snapshot();
}

std::uint64_t PtySession::BytesReceived() const {
  std::lock_guard lock(mutex_);
  return terminal_.BytesReceived();
}

std::string PtySession::Transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

bool PtySession::OutputEnded() const {
  std::lock_guard lock(mutex_);
  return output_ended_;
}

std::optional<ExitStatus> PtySession::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The status is kept because a process can be reaped only once; later calls skip the loop.
  while (!exit_status_) {
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped == pid_) {
      exit_status_ = WIFSIGNALED(status) ? ExitStatus::Killed(WTERMSIG(status))
                                         : ExitStatus::Exited(WEXITSTATUS(status));
      break;
    }
    if (reaped < 0 && errno != EINTR) Fail("waitpid");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    if (pid_fd_ >= 0) {
      pollfd ready{pid_fd_, POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left.count()));
    } else {
      // No pidfd (old kernel): look again shortly.
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
    }
  }
  std::unique_lock lock(mutex_);
  // The program can end with output still unread. The result is ignored: if a background process
  // holds the terminal open, the status is returned at the deadline anyway.
  changed_.wait_until(lock, deadline, [this] { return output_ended_; });
  return exit_status_;
}

void PtySession::Signal(int signal) {
  if (!exit_status_) kill(pid_, signal);
}

void PtySession::CloseMaster() {
  // Both threads use master_, so they are joined before it is closed; the kernel then sends SIGHUP
  // to the session leader.
  StopReader();
  StopAnswers();
  {
    std::lock_guard lock(write_mutex_);
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  {
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    ++generation_;
  }
  changed_.notify_all();
}

termios PtySession::Settings() const {
  termios settings{};
  if (master_ < 0 || tcgetattr(master_, &settings) < 0) Fail("tcgetattr");
  return settings;
}

void PtySession::Resize(TerminalSize size) {
  {
    std::lock_guard lock(mutex_);
    ResizeLocked(size);
    ++generation_;
  }
  changed_.notify_all();
}

// The caller holds mutex_. The kernel sends SIGWINCH to the foreground process group only when the
// size really changes.
void PtySession::ResizeLocked(TerminalSize size) {
  terminal_.Resize(size);
  winsize window{};
  window.ws_row = static_cast<unsigned short>(size.rows);
  window.ws_col = static_cast<unsigned short>(size.columns);
  ioctl(master_, TIOCSWINSZ, &window);
}

std::vector<TerminalSize> PtySession::ResizeRequests() const {
  std::lock_guard lock(mutex_);
  return resize_requests_;
}

}  // namespace dornake::e2e
