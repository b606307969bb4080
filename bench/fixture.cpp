/*
 * Builds the options that start each terminal program measured and the conditions that tell when
 * its screen is ready. The programs share one terminal size and environment, and the forms the
 * same fixture settings, so that their figures can be compared. The ncurses form and the frame
 * floor take the options of SetupOptions and change the program or its arguments. Conditions are
 * joined from single checks with &&.
 */
#include "bench/fixture.h"

#include <algorithm>

#include "setup/flow/setup_form.h"

namespace dornake::bench {

e2e::SessionOptions SetupOptions(const Programs& programs, const testing::TempDirectory& folder) {
  // Written here as a side effect, so the file is in place before a session starts with these
  // options.
  folder.Write("DORNAKE.CFG", e2e::ConfigBytes(e2e::kFixtureSettings));
  e2e::SessionOptions options;
  options.program = programs.setup;
  options.environment = e2e::TerminalEnvironment();
  options.working_directory = folder.path().string();
  options.size = {25, 80};
  return options;
}

e2e::SessionOptions NcursesFormOptions(const Programs& programs,
                                       const testing::TempDirectory& folder) {
  e2e::SessionOptions options = SetupOptions(programs, folder);
  options.program = programs.ncurses_form;
  return options;
}

e2e::SessionOptions FrameFloorOptions(const Programs& programs,
                                      const testing::TempDirectory& folder,
                                      const std::string& frame) {
  e2e::SessionOptions options = SetupOptions(programs, folder);
  options.program = programs.frame_floor;
  // The program accepts exactly one argument; a relative path would be looked up in the working
  // directory set by SetupOptions.
  options.arguments = {frame};
  return options;
}

e2e::Condition FormDrawn() {
  e2e::Condition drawn = e2e::TextAt(BannerRow, BannerColumn, std::string(Banner));
  for (int n = 1; n <= kSettingCount; ++n) {
    // Settings count from 1, labels and fixture values from 0. Label and value are checked as one
    // text, so nothing may stand between them.
    const SettingLabel& label = Labels[n - 1];
    drawn = std::move(drawn) &&
            e2e::TextAt(
                SettingRow(n), label.column,
                std::string(label.text) + e2e::kFixtureSettings[static_cast<std::size_t>(n - 1)]);
  }
  return std::move(drawn) && e2e::EntryAwaited(1);
}

e2e::Condition EntryShows(int row, const std::string& text, int cursor, bool insert) {
  // With values starting at column 43, index 37 is cell 79, column 80 of `row`, and index 38 is
  // cell 80, column 1 of the next row.
  const int cell = ValueColumn - 1 + cursor;  // counted from 0 along the rows
  const e2e::TerminalCursorShape shape =
      insert ? e2e::TerminalCursorShape::Block : e2e::TerminalCursorShape::Underline;
  const e2e::Condition shaped{
      insert ? "the insert cursor" : "the overwrite cursor",
      [shape](const e2e::ScreenSnapshot& screen) { return screen.cursor_shape == shape; }};
  e2e::Condition shown = e2e::CursorAt(row + cell / 80, cell % 80 + 1) &&
                         e2e::CursorVisible(true) && std::move(shaped);
  // The text goes on at column 1 of the next row after column 80.
  std::size_t at = 0;
  int line = row;
  int column = ValueColumn;
  // A text of 200 characters is checked in pieces of 38, 80, 80 and 2. The body runs once even for
  // an empty text.
  do {
    const std::size_t length = std::min(text.size() - at, static_cast<std::size_t>(81 - column));
    shown = std::move(shown) && e2e::TextAt(line, column, text.substr(at, length));
    at += length;
    ++line;
    column = 1;
  } while (at < text.size());
  return shown;
}

// Writes no file, as the values travel as arguments. The program path is empty where dialog is not
// installed, which is not checked here.
e2e::SessionOptions DialogOptions(const Programs& programs, const testing::TempDirectory& folder) {
  e2e::SessionOptions options;
  options.program = programs.dialog;
  options.arguments = {"--form", std::string(Banner), "20", "76", "8"};
  for (int n = 1; n <= kSettingCount; ++n) {
    // Label and field get the same row number, which puts them side by side.
    const std::string row = std::to_string(n);
    options.arguments.insert(
        options.arguments.end(),
        {std::string(Labels[n - 1].text), row, "1",
         e2e::kFixtureSettings[static_cast<std::size_t>(n - 1)], row, "30", "38", "255"});
  }
  options.environment = e2e::TerminalEnvironment();
  options.working_directory = folder.path().string();
  options.size = {25, 80};
  return options;
}

e2e::Condition DialogDrawn() {
  e2e::Condition drawn = e2e::ScreenContains("Cancel");
  for (const std::string& value : e2e::kFixtureSettings) {
    drawn = std::move(drawn) && e2e::ScreenContains(value);
  }
  return drawn;
}

}  // namespace dornake::bench
