/*
 * Builds the command, environment and folder of each program in the start-up comparison, without
 * starting any. The settings file is written into the shared folder first, so it is there for
 * every run. Only the folder's path is kept, so the caller must hold the folder until the runs are
 * over.
 */
#include "bench/startup_programs.h"

#include "setup/flow/setup_form.h"

namespace dornake::bench {

namespace {

RawProgram InFolder(std::string program, const testing::TempDirectory& folder) {
  return {std::move(program), {}, e2e::TerminalEnvironment(), folder.path().string()};
}

}  // namespace

StartupPrograms StartupProgramsIn(const Programs& programs, const testing::TempDirectory& folder) {
  folder.Write("DORNAKE.CFG", e2e::ConfigBytes(e2e::kFixtureSettings));
  StartupPrograms started{InFolder(programs.setup, folder),
                          InFolder(programs.ncurses_form_c, folder),
                          InFolder(programs.ncurses_form, folder),
                          InFolder(programs.dialog, folder)};
  std::vector<std::string>& layout = started.ncurses_c.arguments;
  layout = {std::to_string(BannerRow), std::to_string(BannerColumn), std::string(Banner)};
  // Settings count from 1, the labels from 0. Eight settings make 28 arguments: three for the
  // banner, three for each label, then the value column.
  for (int n = 1; n <= kSettingCount; ++n) {
    const SettingLabel& label = Labels[n - 1];
    layout.insert(layout.end(), {std::to_string(SettingRow(n)), std::to_string(label.column),
                                 std::string(label.text)});
  }
  layout.push_back(std::to_string(ValueColumn));
  // Only the arguments come from the session options.
  started.dialog.arguments = DialogOptions(programs, folder).arguments;
  return started;
}

RawProgram FloorProgram(const Programs& programs, const testing::TempDirectory& folder,
                        const std::string& frame) {
  RawProgram floor = InFolder(programs.frame_floor, folder);
  floor.arguments = {frame};
  return floor;
}

}  // namespace dornake::bench
