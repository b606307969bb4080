/*
 * Sets up a terminal host on a fake terminal with a console on top, and gives tests the means to
 * read keys through the whole stack and to pick out what was written to the terminal. Start builds
 * the stack on the fake as the test has prepared it; Fresh takes it down for another round.
 */
#include "console/testing/terminal_host_fixture.h"

namespace dornake::testing {

TerminalOptions TerminalHostTest::Options() {
  TerminalOptions options;
  options.tty_fd = FakeTty::kTerminal;
  options.input_fd = FakeTty::kInput;
  options.output_fd = FakeTty::kOutput;
  options.term = "xterm-256color";
  return options;
}

void TerminalHostTest::Fresh() {
  // Taken down from the top: the console was built on the host and the host on tty_, so tty_ is
  // replaced last.
  console_.reset();
  host_.reset();
  tty_ = FakeTty();
}

void TerminalHostTest::Start() {
  // Copied before the host starts, so that tests can compare later settings with those found.
  found_ = tty_.settings;
  host_ = TerminalHost::Start(tty_, Options());
  // A failed ASSERT leaves only this function; the caller goes on, without a new console.
  ASSERT_NE(host_, nullptr);
  console_ = std::make_unique<Console>(*host_);
}

std::vector<std::string> TerminalHostTest::WritesBeforeWait(std::size_t from) const {
  std::vector<std::string> writes;
  for (std::size_t i = from; i < tty_.events.size(); ++i) {
    const FakeTty::Event& event = tty_.events[i];
    if (event.kind == FakeTty::Event::Wait) break;
    if (event.fd == FakeTty::kTerminal) writes.push_back(event.bytes);
  }
  return writes;
}

std::vector<Key> TerminalHostTest::ReadKeys(std::size_t count) {
  std::vector<Key> keys;
  while (keys.size() < count) {
    std::optional<Key> key = console_->ReadKey();
    if (!key) break;
    keys.push_back(*key);
  }
  return keys;
}

std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    text += key.IsCharacter() ? "Char(" + std::to_string(key.code) + ") "
                              : "Named(" + std::to_string(static_cast<int>(key.name)) + ") ";
  }
  return text;
}

std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    // Tested first because ESC is itself below 32 and would come out as ^[ in the next branch.
    if (c == '\x1b') {
      text += "ESC";
    } else if (static_cast<unsigned char>(c) < 32) {
      // Adding 64 gives the usual caret letter: 13 becomes ^M.
      text += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace dornake::testing
