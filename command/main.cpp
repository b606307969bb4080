// The command interpreter that ships with dornake-setup, for systems without one of
// their own: it carries out "/C COPY <file> LPT1:" by handing the file to the print
// spooler. The argument text "/C COPY DORNAKE2.DOC LPT1:" arrives as the words a C
// runtime splits it into: "/C", "COPY", "DORNAKE2.DOC", "LPT1:".
#include <iostream>
#include <string>
#include <vector>

#include "command/command_system.h"
#include "command/interpreter.h"
#include "process/process_strings.h"

int main(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  const dornake::command::CommandContext context{
      dornake::EnvironmentCopy(), dornake::command::RealCommandSystem(), std::cout, std::cerr};
  return dornake::command::RunCommandLine(words, context);
}
