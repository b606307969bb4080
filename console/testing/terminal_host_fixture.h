#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/model/console.h"
#include "console/terminal/terminal_host.h"
#include "console/testing/fake_tty.h"

namespace dornake::testing {

// A TerminalHost over a FakeTty, with the console model on top.
class TerminalHostTest : public ::testing::Test {
 public:
  static TerminalOptions Options();
  // A new fake terminal, as found before the start.
  void Fresh();
  // Starts the host on the fake terminal as it is now.
  void Start();
  // Terminal writes logged from event `from` on, up to the first wait after it.
  std::vector<std::string> WritesBeforeWait(std::size_t from) const;
  // Reads keys until the input ends or `count` keys have come.
  std::vector<Key> ReadKeys(std::size_t count);

  FakeTty tty_;
  termios found_{};
  std::unique_ptr<TerminalHost> host_;
  std::unique_ptr<Console> console_;
};

// Keys and bytes in a readable form, for failure messages.
std::string Describe(const std::vector<Key>& keys);
std::string Printable(std::string_view bytes);

}  // namespace dornake::testing
