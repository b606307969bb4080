/*
 * Runs a command through the interpreter: it picks the program, splits the argument text into
 * words, lends the terminal to the child and waits. The child's own exit status is not looked at;
 * only a failed start ends the run, and it is reported once the console has the terminal back.
 */
#include "setup/interpreter/manual_print.h"

#include "console/model/failure_sites.h"

namespace dornake {

namespace {

using namespace failure_site;

constexpr std::string_view kInterpreterVariable = "COMSPEC=";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::string InterpreterProgram(const InterpreterContext& context) {
  for (const std::string& entry : context.environment) {
    if (entry.starts_with(kInterpreterVariable)) return entry.substr(kInterpreterVariable.size());
  }
  // A relative directory would make the working directory, where the user's files lie,
  // choose the program that runs.
  const std::string& directory = context.program_directory.Get();
  if (!directory.starts_with('/')) return {};
  std::string program = directory;
  if (!program.ends_with('/')) program += '/';
  program += StandInInterpreter;
  return program;
}

std::vector<std::string> InterpreterArguments(const std::string& program,
                                              std::string_view argument_text) {
  std::vector<std::string> arguments{program};
  std::size_t at = 0;
  while (at < argument_text.size()) {
    while (at < argument_text.size() && IsBlank(argument_text[at])) ++at;
    const std::size_t start = at;
    while (at < argument_text.size() && !IsBlank(argument_text[at])) ++at;
    // Blanks at the end of the text leave start at its end; without this test they would add an
    // empty word.
    if (at > start) arguments.emplace_back(argument_text.substr(start, at - start));
  }
  return arguments;
}

void RunInterpreter(Console& console, const InterpreterContext& context, std::string_view command) {
  std::string argument_text = "/C ";
  argument_text += command;
  const std::string program = InterpreterProgram(context);
  const std::vector<std::string> arguments = InterpreterArguments(program, argument_text);

  // The interpreter writes from the cursor, which it finds shown in its usual shape.
  console.ShowCursor(CursorShape::Underline);
  // Stands as the result unless the callback below replaces it.
  ChildOutcome outcome = ChildOutcome::NotStarted;
  console.RunWithTerminalRestored(
      [&] { outcome = RunChild(context.processes, program, arguments, context.environment); });

  if (outcome == ChildOutcome::NoMemory) {
    ReportFailure(Failure::OutOfMemory, kInterpreterNoMemory);
  }
  if (outcome == ChildOutcome::NotStarted) {
    ReportFailure(Failure::IllegalFunctionCall, kInterpreterNotStarted);
  }
  // A line end on the last row scrolls the screen and leaves the cursor at row 24, column 1, so
  // later output does not start on row 25.
  if (console.Row() == kScreenRows) console.LineEnd();
}

void PrintManual(Console& console, const InterpreterContext& context) {
  RunInterpreter(console, context, ManualCommand);
}

}  // namespace dornake
