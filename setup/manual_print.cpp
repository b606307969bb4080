#include "setup/manual_print.h"

// Stands in until the manual printing is built: the terminal is handed over and back.
namespace dornake {

void PrintManual(Console& console, const InterpreterContext&) {
  std::optional<Position> after =
      console.host().RunWithTerminalRestored(console.screen(), [] {});
  if (after) console.TakeCursorPosition(*after);
}

}  // namespace dornake
