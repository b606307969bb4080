/*
 * Plays the terminal, its input and its clock in memory, so that tests of waits and faults take no
 * real time. Tests queue chunks with arrival times on a descriptor; Poll moves `now` to the next
 * arrival or to its deadline, and Read then hands out the chunk that is due. Writes, waits,
 * settings and holders are logged for the test to look at afterwards. No other method here moves
 * the clock, so code that reads in a loop without polling sees the same moment again and again.
 */
#include "console/testing/fake_tty.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dornake::testing {

FakeTty::FakeTty() : settings(CookedSettings()) {}

// Chunks are given in the order they were queued, not sorted by time: one due at 10 that is queued
// behind one due at 50 is not read before 50.
void FakeTty::Send(int fd, std::string_view bytes, long long at) {
  channels_[fd].chunks.push_back(Chunk{at, std::string(bytes)});
}

void FakeTty::SendEnd(int fd, long long at) {
  // The end takes effect once all chunks are read, even if its time has come before.
  channels_[fd].end_at = at;
}

void FakeTty::SendError(int fd, int error, long long at) {
  // The error takes a place in the queue like bytes do, so whatever was queued before it is read
  // first.
  channels_[fd].chunks.push_back(Chunk{at, {}, error});
}

void FakeTty::HangUp(long long at) {
  hang_up_at_ = at;
}

// Counts chunks that have not arrived yet as well; an error chunk adds nothing.
std::string FakeTty::Unread(int fd) const {
  std::string unread;
  const auto found = channels_.find(fd);
  if (found == channels_.end()) return unread;
  for (const Chunk& chunk : found->second.chunks) unread += chunk.bytes;
  return unread;
}

std::string FakeTty::Written(int fd) const {
  std::string written;
  for (const Event& event : events) {
    if (event.kind == Event::Write && event.fd == fd) written += event.bytes;
  }
  return written;
}

std::vector<std::string> FakeTty::Writes(int fd) const {
  std::vector<std::string> writes;
  for (const Event& event : events) {
    if (event.kind == Event::Write && event.fd == fd) writes.push_back(event.bytes);
  }
  return writes;
}

bool FakeTty::Readable(int fd) const {
  const auto found = channels_.find(fd);
  // A hung-up terminal is readable because a read would return at once, if only with EIO.
  if (fd == kTerminal && HungUp()) return true;
  if (found == channels_.end()) return false;
  const Channel& channel = found->second;
  if (!channel.chunks.empty() && channel.chunks.front().at <= now) return true;
  return channel.chunks.empty() && channel.end_at && *channel.end_at <= now;
}

// The earlier of the hang-up and the channel's own next thing, which is its front chunk or, with
// none left, its end. The time may already be past; Poll sorts that out.
std::optional<long long> FakeTty::NextArrival(int fd) const {
  std::optional<long long> next;
  if (fd == kTerminal && hang_up_at_) next = *hang_up_at_;
  const auto found = channels_.find(fd);
  if (found == channels_.end()) return next;
  const Channel& channel = found->second;
  std::optional<long long> own;
  if (!channel.chunks.empty()) {
    own = channel.chunks.front().at;
  } else if (channel.end_at) {
    own = *channel.end_at;
  }
  if (own && (!next || *own < *next)) next = own;
  return next;
}

ssize_t FakeTty::Read(int fd, void* buffer, std::size_t size) {
  ++system_calls;
  Channel& channel = channels_[fd];
  if (!channel.chunks.empty() && channel.chunks.front().at <= now) {
    Chunk& chunk = channel.chunks.front();
    if (chunk.error != 0) {
      errno = chunk.error;
      channel.chunks.pop_front();
      return -1;
    }
    const std::size_t taken = std::min(size, chunk.bytes.size());
    std::memcpy(buffer, chunk.bytes.data(), taken);
    // What did not fit stays at the front: "abc" read with room for two gives "ab", then "c" on
    // the next read.
    chunk.bytes.erase(0, taken);
    if (chunk.bytes.empty()) channel.chunks.pop_front();
    return static_cast<ssize_t>(taken);
  }
  // Checked after the chunks, so bytes already due can still be read from a terminal that has hung
  // up.
  if (fd == kTerminal && HungUp()) {
    errno = EIO;
    return -1;
  }
  if (channel.chunks.empty() && channel.end_at && *channel.end_at <= now) return 0;
  // Nothing is due, so the read fails as on a non-blocking descriptor and does not wait.
  errno = EAGAIN;
  return -1;
}

ssize_t FakeTty::Write(int fd, const void* bytes, std::size_t size) {
  ++system_calls;
  if (fd == kTerminal && HungUp()) {
    errno = EIO;
    return -1;
  }
  std::size_t taken = size;
  if (!write_results.empty()) {
    // One scripted result is used up per write: 3 takes at most three bytes, and -EINTR fails with
    // errno EINTR.
    const long result = write_results.front();
    write_results.pop_front();
    if (result < 0) {
      errno = static_cast<int>(-result);
      return -1;
    }
    taken = std::min(size, static_cast<std::size_t>(result));
  }
  std::string written(static_cast<const char*>(bytes), taken);
  if (fd == kTerminal && window_after_request && written.find("\x1b[8;") != std::string::npos) {
    // The size changes at once but the notice comes 5 ms later, so code woken by the 'W' already
    // finds the new size.
    window = *window_after_request;
    Notice('W', now + 5);
  }
  events.push_back(Event{Event::Write, fd, std::move(written), 0, now});
  return static_cast<ssize_t>(taken);
}

int FakeTty::Poll(pollfd* fds, nfds_t count, int timeout_ms) {
  ++system_calls;
  // A poll with time-out 0 is a look, not a wait, and stays out of the log.
  if (timeout_ms != 0) events.push_back(Event{Event::Wait, -1, {}, timeout_ms, now});
  if (count > 0 && !poll_errors.empty()) {
    errno = poll_errors.front();
    poll_errors.pop_front();
    return -1;
  }
  const long long deadline = now + timeout_ms;
  for (;;) {
    int ready = 0;
    std::optional<long long> next;
    for (nfds_t i = 0; i < count; ++i) {
      pollfd& entry = fds[i];
      entry.revents = 0;
      if (entry.fd < 0) continue;
      // Set whether asked for or not, as the real poll does with POLLHUP.
      if (entry.fd == kTerminal && HungUp()) entry.revents |= POLLHUP;
      if ((entry.events & POLLIN) != 0 && Readable(entry.fd)) entry.revents |= POLLIN;
      // There is room for output at any time, so waiting to write ends at once.
      if ((entry.events & POLLOUT) != 0) entry.revents |= POLLOUT;
      if (entry.revents != 0) ++ready;
      // Input arriving on a descriptor polled just for output must not wake the caller. The
      // terminal is the exception, since its hang-up is reported regardless.
      const bool watched = (entry.events & POLLIN) != 0 || entry.fd == kTerminal;
      const std::optional<long long> arrival = watched ? NextArrival(entry.fd) : std::nullopt;
      if (arrival && *arrival > now && (!next || *arrival < *next)) next = arrival;
    }
    if (ready > 0) return ready;
    if (timeout_ms == 0) return 0;
    if (timeout_ms < 0) {
      if (!next) throw FakeTtyWouldBlock();
      now = *next;
      continue;
    }
    // With now 100 and a time-out of 50, an arrival at 120 moves the clock to 120 and the
    // descriptors are looked at again; one at 200 leaves the clock at 150 with result 0.
    if (next && *next <= deadline) {
      now = *next;
      continue;
    }
    now = deadline;
    return 0;
  }
}

int FakeTty::Open(const char*, int) {
  if (!terminal_opens) {
    errno = ENXIO;
    return -1;
  }
  return kTerminal;
}

int FakeTty::Close(int) {
  return 0;
}

int FakeTty::GetAttributes(int fd, termios& out) {
  if (!IsTerminal(fd)) {
    errno = ENOTTY;
    return -1;
  }
  out = settings;
  return 0;
}

int FakeTty::SetAttributes(int fd, int, const termios& in) {
  // Logged before the checks, so that refused calls appear here though not in settings_set.
  settings_tried.push_back(in);
  if (!IsTerminal(fd)) {
    errno = ENOTTY;
    return -1;
  }
  if (fd == kTerminal && HungUp()) {
    errno = EIO;
    return -1;
  }
  settings = in;
  settings_set.push_back(in);
  return 0;
}

int FakeTty::FlushInput(int fd) {
  ++input_flushes;
  // What is due by now is dropped, scripted errors included; the loop stops at the first chunk
  // still to come.
  std::deque<Chunk>& chunks = channels_[fd].chunks;
  while (!chunks.empty() && chunks.front().at <= now) chunks.pop_front();
  return 0;
}

int FakeTty::WindowSize(int fd, winsize& out) {
  if (fd != kTerminal) {
    errno = ENOTTY;
    return -1;
  }
  out = window;
  return 0;
}

bool FakeTty::IsTerminal(int fd) {
  if (fd == kTerminal) return true;
  if (fd == kInput) return input_is_terminal;
  if (fd == kOutput) return output_is_terminal;
  return false;
}

bool FakeTty::SameTerminal(int a, int b) {
  // The fake has one terminal, so two descriptors that are terminals are the same one.
  return IsTerminal(a) && IsTerminal(b);
}

int FakeTty::WatchSignals(const SignalGuard& signal_guard) {
  watching = true;
  guard = signal_guard;
  // Copied because the guard holds a view, whose bytes may be gone by the time a test compares
  // them.
  guard_reset = std::string(signal_guard.reset);
  SetHolder(TerminalHolder::Program);
  return kNotice;
}

void FakeTty::SetHolder(TerminalHolder new_holder) {
  holder = new_holder;
  holders.push_back(new_holder);
}

void FakeTty::ForgetSignals() {
  watching = false;
  SetHolder(TerminalHolder::Nobody);
}

void FakeTty::EndAsSignal(int signal) {
  // Throwing keeps the promise not to return and still lets the test go on and check the signal.
  throw FakeTtyEnded{signal};
}

}  // namespace dornake::testing
