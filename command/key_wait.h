#pragma once

#include <string_view>

namespace dornake::command {

// Writes `prompt` to `out` and reads one key from the terminal at `in`: without echo,
// without waiting for Enter, and with Ctrl-C a key like any other. Keys typed before
// the prompt are dropped, so that the message before it gets read; the rest of a key's
// escape sequence goes with the key. The terminal's settings are put back after the
// key, and also when a signal ends the process during the wait. Returns at once when
// `in` is no terminal.
void WaitForKeyAt(int in, int out, std::string_view prompt);

}  // namespace dornake::command
