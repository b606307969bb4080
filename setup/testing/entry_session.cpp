/*
 * Drives ReadEntry on a scripted keyboard and gathers what it did into an EntryRun. Keys are
 * queued before the read starts, since the read takes them from the host. Events and bells pile up
 * in the host over a whole session, so Read notes both counts first and reports only what its own
 * entry added.
 */
#include "setup/testing/entry_session.h"

#include "setup/testing/key_script.h"

namespace dornake::testing {

EntrySession::EntrySession() {
  console.SetColour(1, 3);
  console.Clear();
}

void EntrySession::Show(int row, int column, std::string_view text) {
  console.Locate(row, column);
  for (char c : text) console.PutCharacter(static_cast<std::uint8_t>(c));
}

void EntrySession::Type(std::string_view script) {
  for (const Key& key : KeyScript(script)) host.Press(key);
}

EntryRun EntrySession::ReadUntilEnter(int row, int column, std::string_view script) {
  Type(script);
  host.Gap();
  return Read(row, column, "\r");
}

EntryRun EntrySession::Read(int row, int column, std::string_view script,
                            const ValueTaker& take_value) {
  Type(script);
  console.Locate(row, column);
  const std::size_t events_before = host.events.size();
  const int bells_before = host.Bells();
  EntryRun run;
  try {
    run.value = take_value
                    ? ReadEntry(console, take_value)
                    : ReadEntry(console, [](std::string_view line) { return std::string(line); });
  } catch (const RunEnd& end) {
    run.end = end;
  }
  // Goes backwards to find the last key read, stopping at this entry's first event; if no key was
  // read, at_last_wait stays as constructed.
  for (std::size_t i = host.events.size(); i > events_before; --i) {
    if (host.events[i - 1].kind == ScriptedHost::EventKind::KeyRead) {
      run.at_last_wait = host.events[i - 1].screen;
      break;
    }
  }
  run.bells = host.Bells() - bells_before;
  return run;
}

std::string Row(std::string_view left) {
  std::string row(left);
  row.resize(kScreenColumns, ' ');
  return row;
}

std::vector<Screen> KeyReadScreens(const ScriptedHost& host) {
  std::vector<Screen> screens;
  for (const auto& event : host.events) {
    if (event.kind == ScriptedHost::EventKind::KeyRead) screens.push_back(event.screen);
  }
  return screens;
}

Position CellAfter(int row, int column, int index) {
  // Counts from zero within the row: from (5, 79), index 3 gives cell 81, which is row 6, column
  // 2.
  const int cell = column - 1 + index;
  return Position{row + cell / kScreenColumns, cell % kScreenColumns + 1};
}

}  // namespace dornake::testing
