/*
 * Takes the interpreter's command line apart and carries it out. --help and --version are answered
 * first, then /C is required, and the words after it go to COPY, the one command known. For a
 * command after /C the error stream is chosen beforehand, so the code that fails writes to `err`
 * without knowing about the terminal. The wait for a key comes last.
 */
#include "command/interpreter.h"

#include "command/copy_command.h"

namespace dornake::command {

namespace {

// The words after /C.
int CarryOut(const std::vector<std::string>& words, const CommandContext& context) {
  if (words.empty()) {
    context.err << kMessagePrefix << "/C needs a command to carry out\n";
    return kCommandNotUnderstood;
  }
  const std::string& verb = words[0];
  if (SameIgnoringCase(verb, "COPY")) {
    // The verb is dropped, so COPY sees its operands alone.
    return CopyCommand(std::vector<std::string>(words.begin() + 1, words.end()), context);
  }
  context.err << kMessagePrefix << verb << ": not a command of this interpreter (it knows COPY)\n";
  return kCommandNotUnderstood;
}

}  // namespace

std::string HelpText() {
  return std::string(kUsage) +
         "\n"
         "       dornake-command --help | --version\n"
         "\n"
         "The command interpreter of dornake-setup: /C carries out one command and ends.\n"
         "COPY <file> LPT1: (or LPT1, PRN, PRN:) hands the file to the print spooler,\n"
         "lp or else lpr, found in the absolute folders of PATH.\n"
         "See dornake-command(1).\n";
}

std::string VersionLine() {
  return std::string("dornake-command ") + DORNAKE_VERSION;
}

int RunCommandLine(const std::vector<std::string>& words, const CommandContext& context) {
  if (!words.empty() && words[0] == "--help") {
    context.out << HelpText();
    return kCommandDone;
  }
  if (!words.empty() && words[0] == "--version") {
    context.out << VersionLine() << '\n';
    return kCommandDone;
  }
  // This message goes to the original `err` and returns before the terminal is asked about, so a
  // line without /C does not wait for a key.
  if (words.empty() || !SameIgnoringCase(words[0], "/C")) {
    context.err << kMessagePrefix << kUsage << '\n';
    return kCommandNotUnderstood;
  }

  const bool at_terminal = context.system.AtTerminal();
  // Same environment and system, but at a terminal `err` is the output stream too, so the message
  // and the prompt after it appear in one place.
  const CommandContext shown{context.environment, context.system, context.out,
                             at_terminal ? context.out : context.err};
  const int status = CarryOut(std::vector<std::string>(words.begin() + 1, words.end()), shown);
  if (status != kCommandDone && at_terminal) {
    // WaitForKey writes to the terminal by itself, past this stream's buffer; without the flush
    // the prompt could appear before the message.
    context.out << std::flush;
    context.system.WaitForKey(kPressAnyKey);
    // Ends the prompt's line, so that whatever is written next starts on a new one.
    context.out << '\n';
  }
  return status;
}

}  // namespace dornake::command
