#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command/command_system.h"

namespace dornake::command::testing {

// The interpreter's system calls over an in-memory tree of paths; programs are not run
// but recorded, and end as `next_end` says.
class FakeCommandSystem : public CommandSystem {
 public:
  struct Run {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };

  void AddFile(const std::string& path, bool runnable = false);
  void AddFolder(const std::string& path);

  PathKind KindOf(const std::string& path) override;
  std::optional<std::vector<std::string>> ListDirectory(const std::string& directory) override;
  bool IsProgram(const std::string& path) override;
  ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) override;
  bool AtTerminal() override { return at_terminal; }
  void WaitForKey(std::string_view prompt) override;

  ProgramEnd next_end{0, true, 0, 0};
  std::vector<Run> runs;
  bool at_terminal = false;
  std::vector<std::string> key_prompts;  // one for each wait for a key
  std::function<void()> on_key_wait;     // called at each wait, when set

 private:
  struct Entry {
    PathKind kind;
    bool runnable;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace dornake::command::testing
