// The in-process bench, run under callgrind by the benchmark: counts only what lies
// between the two toggles of collection.
//   work_bench type N   an entry line typed with N characters, then Enter
//   work_bench edit     an entry line edited with a mix of keys, then Enter
//   work_bench long KEY N  200 characters typed, the cursor to the middle (Ins pressed for
//                       insert), then KEY (insert, delete or backspace) N times, then Enter
//   work_bench save DIR eight settings of 32,767 bytes saved to DIR/DORNAKE.CFG
//   work_bench load DIR the same saved uncounted, then loaded
// Prints "keys K" (the keys typed before Enter) or "bytes B" (the file's size).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "bench/fixture.h"
#include "bench/rendering_host.h"
#include "console/model/console.h"
#include "console/model/failure.h"
#include "setup/entry/field_entry.h"
#include "setup/file/file_system.h"
#include "setup/file/settings_file.h"
#include "setup/flow/setup_form.h"

#if __has_include(<valgrind/callgrind.h>)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <valgrind/callgrind.h>

namespace {

void ToggleCollect() {
  CALLGRIND_TOGGLE_COLLECT;
}

}  // namespace
#pragma GCC diagnostic pop
#else
namespace {

// Without valgrind there is nothing to count with: the benchmark says so and runs this not.
void ToggleCollect() {}

}  // namespace
#endif

namespace {

using dornake::Console;
using dornake::bench::RenderingHost;

constexpr int kLongSetting = 32767;

dornake::Settings FixtureSettings() {
  dornake::Settings settings;
  for (int n = 1; n <= dornake::kSettingCount; ++n) {
    settings[n] = dornake::e2e::kFixtureSettings[static_cast<std::size_t>(n - 1)];
  }
  return settings;
}

// The keys of the mixed edit: typing, moves, typing over, insert, deletes.
int PressEditingMix(RenderingHost& host) {
  using namespace dornake::bench;
  int keys = 0;
  const auto press = [&](std::string_view key, int times) {
    for (int i = 0; i < times; ++i) host.Press(key);
    keys += times;
  };
  host.Type("abcdefghijklmnopqrst");
  keys += 20;
  press(kHome, 1);
  press(kRight, 5);
  host.Type("ABCDE");
  keys += 5;
  for (int i = 0; i < 5; ++i) {
    press(kLeft, 1);
    press(kRight, 1);
  }
  press(kIns, 1);
  host.Type("XYZ");
  keys += 3;
  press(kBackspace, 3);
  press(kEnd, 1);
  press(kHome, 1);
  return keys;
}

// The keys before the counted ones of a long entry: 200 characters, Home, 100 times Right.
int PressLongEntry(RenderingHost& host, std::string_view key, int count) {
  using namespace dornake::bench;
  std::string text;
  while (text.size() < 200) text += "Dornake Lawn & Garden ";
  host.Type(text.substr(0, 200));
  host.Press(kHome);
  for (int i = 0; i < 100; ++i) host.Press(kRight);
  if (key == "insert") host.Press(kIns);
  for (int i = 0; i < count; ++i) {
    if (key == "insert") {
      host.Type("X");
    } else {
      host.Press(key == "delete" ? kDel : kBackspace);
    }
  }
  return count;
}

int RunEntry(std::string_view mode, int count, std::string_view key = {}) {
  RenderingHost host;
  Console console(host);
  console.SetWidth(dornake::kScreenColumns);
  console.SetColour(0, 3);
  console.Clear();
  console.SetColour(1, 3);
  dornake::DrawForm(console, FixtureSettings());
  console.Locate(dornake::SettingRow(1), dornake::ValueColumn);
  console.host().Present(console.screen());
  int keys = count;
  if (mode == "type") {
    host.Type(std::string(static_cast<std::size_t>(count), 'a'));
  } else if (mode == "long") {
    keys = PressLongEntry(host, key, count);
  } else {
    keys = PressEditingMix(host);
  }
  host.Press(dornake::bench::kEnter);
  ToggleCollect();
  const std::string value = dornake::ReadEntry(console);
  ToggleCollect();
  std::printf("keys %d\nrendered %llu\nvalue %zu\n", keys,
              static_cast<unsigned long long>(host.BytesRendered()), value.size());
  return 0;
}

int RunFile(std::string_view mode, const char* directory) {
  if (chdir(directory) != 0) {
    std::perror(directory);
    return 1;
  }
  dornake::Settings settings;
  for (int n = 1; n <= dornake::kSettingCount; ++n) {
    settings[n] = std::string(kLongSetting, static_cast<char>('A' + n - 1));
  }
  dornake::FileSystem& files = dornake::RealFileSystem();
  if (mode == "save") {
    ToggleCollect();
    dornake::SaveSettings(settings, files);
    ToggleCollect();
  } else {
    dornake::SaveSettings(settings, files);
    dornake::Settings loaded;
    ToggleCollect();
    dornake::LoadSettings(loaded, files);
    ToggleCollect();
    if (loaded != settings) {
      std::fprintf(stderr, "the settings loaded are not those saved\n");
      return 1;
    }
  }
  std::printf("bytes %zu\n", dornake::SavedBytes(settings).size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "type" && argc == 3) return RunEntry(mode, std::atoi(argv[2]));
    if (mode == "edit" && argc == 2) return RunEntry(mode, 0);
    if (mode == "long" && argc == 4) return RunEntry(mode, std::atoi(argv[3]), argv[2]);
    if ((mode == "save" || mode == "load") && argc == 3) return RunFile(mode, argv[2]);
  } catch (const dornake::RunEnd& end) {
    std::fprintf(stderr, "the run ended with failure %d\n", end.failure);
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: work_bench type N | edit | long KEY N | save DIR | load DIR\n");
  return 2;
}
