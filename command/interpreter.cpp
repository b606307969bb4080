#include "command/interpreter.h"

#include <algorithm>

#include "command/copy_command.h"

namespace dornake::command {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

int RunCommandLine(const std::vector<std::string>& words, const CommandContext& context) {
  if (words.empty() || !SameIgnoringCase(words[0], "/C")) {
    context.err << kMessagePrefix << "usage: dornake-command /C COPY <file> LPT1:\n";
    return kCommandNotUnderstood;
  }
  if (words.size() == 1) {
    context.err << kMessagePrefix << "/C needs a command to carry out\n";
    return kCommandNotUnderstood;
  }
  const std::string& verb = words[1];
  if (SameIgnoringCase(verb, "COPY")) {
    return CopyCommand(std::vector<std::string>(words.begin() + 2, words.end()), context);
  }
  context.err << kMessagePrefix << verb << ": not a command of this interpreter (it knows COPY)\n";
  return kCommandNotUnderstood;
}

}  // namespace dornake::command
