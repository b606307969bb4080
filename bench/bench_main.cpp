// The benchmark: runs the real dornake-setup in a pseudo-terminal (80x25,
// TERM=xterm-256color) beside its peers and the in-process bench under callgrind, prints
// a table of the figures beside their targets and writes the same figures as JSON.
//   dornake_bench --setup PATH --work-bench PATH --ncurses-form PATH --ncurses-form-c PATH
//                 --frame-floor PATH --json PATH [--runs N] [--only PART]
// --runs: rounds of start-up; --only: one part (keys, startup, run, work, syscalls).
// Exits 0 when every part ran (targets met or not), 1 when a part failed.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "bench/report.h"
#include "bench/startup_figures.h"
#include "bench/system_call_figures.h"
#include "bench/wire_figures.h"
#include "bench/work_figures.h"

namespace {

// The program's path in $PATH; empty when there is none.
std::string InPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "/usr/bin:/bin" : path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string candidate = std::string(rest.substr(0, colon)) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return {};
}

// Programs run in other working directories: their paths made absolute.
std::string Absolute(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? resolved : path;
}

// The 1-, 5- and 15-minute load averages now, as /proc/loadavg gives them.
std::string LoadAverages() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(file >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

// The load the figures were measured under: on a shared machine the times depend on it,
// the counts of calls, faults, bytes and instructions do not.
dornake::bench::Figure LoadFigure(const std::string& at_start) {
  const std::string at_end = LoadAverages();
  dornake::bench::Figure figure;
  figure.section = "machine";
  figure.key = "load";
  figure.label = "Load while the bench ran";
  figure.value = std::atof(at_end.c_str());
  figure.unit = "";
  figure.beside = std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
                  " processors; load averages (1, 5, 15 min) " + at_start + " at the start, " +
                  at_end + " at the end";
  return figure;
}

int Usage() {
  std::fprintf(stderr,
               "usage: dornake_bench --setup PATH --work-bench PATH --ncurses-form PATH\n"
               "                     --ncurses-form-c PATH --frame-floor PATH --json PATH\n"
               "                     [--runs N] [--only PART]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  dornake::bench::Programs programs;
  std::string json;
  std::string only;
  int runs = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--setup") {
      programs.setup = Absolute(argv[i + 1]);
    } else if (option == "--work-bench") {
      programs.work_bench = Absolute(argv[i + 1]);
    } else if (option == "--ncurses-form") {
      programs.ncurses_form = Absolute(argv[i + 1]);
    } else if (option == "--ncurses-form-c") {
      programs.ncurses_form_c = Absolute(argv[i + 1]);
    } else if (option == "--frame-floor") {
      programs.frame_floor = Absolute(argv[i + 1]);
    } else if (option == "--only") {
      only = argv[i + 1];
    } else if (option == "--json") {
      json = argv[i + 1];
    } else if (option == "--runs") {
      runs = std::atoi(argv[i + 1]);
    } else {
      return Usage();
    }
  }
  if (argc % 2 == 0 || programs.setup.empty() || programs.work_bench.empty() ||
      programs.ncurses_form.empty() || programs.ncurses_form_c.empty() ||
      programs.frame_floor.empty() || json.empty() || runs < 1) {
    return Usage();
  }
  programs.dialog = InPath("dialog");
  programs.valgrind = InPath("valgrind");
  programs.strace = InPath("strace");

  dornake::bench::Report report;
  const std::string load_at_start = LoadAverages();
  bool failed = false;
  // A part that fails is reported as not measured, with why; the others go on.
  const auto part = [&](const char* section, const char* label, const auto& measure) {
    if (!only.empty() && only != section) return;
    try {
      measure();
    } catch (const std::exception& error) {
      report.Unavailable(section, "failed", label, "it failed, see below");
      std::fprintf(stderr, "%s failed: %s\n", label, error.what());
      failed = true;
    }
  };
  std::uint64_t form = 0;
  std::optional<dornake::bench::DialogBytes> dialog;
  part("keys", "Form and keys",
       [&] { form = dornake::bench::MeasureFormAndKeys(programs, report); });
  part("startup", "Start-up",
       [&] { dialog = dornake::bench::MeasureStartup(programs, runs, report); });
  if (form > 0) dornake::bench::AddFormAgainstDialog(form, dialog, report);
  part("run", "Whole run", [&] { dornake::bench::MeasureWholeRun(programs, report); });
  part("work", "Work in-process", [&] { dornake::bench::MeasureWork(programs, report); });
  part("syscalls", "System calls", [&] { dornake::bench::MeasureSystemCalls(programs, report); });

  report.Add(LoadFigure(load_at_start));
  std::printf("%s", report.Table().c_str());
  std::printf(
      "\nLower bound of a screen update (bench/update_bound.h): the cheaper of drawing over\n"
      "the screen and of erasing it first, then for each run of changed cells one shortest\n"
      "cursor move, its characters and a colour change where the pair changes (blanks may\n"
      "be erased), plus the cursor's final move, shape and visibility and one byte per bell.\n"
      "The form's bound counts its cells, its cursor and its bell. Bytes per key are\n"
      "averages over the keys counted, each measured once the screen has settled.\n");
  std::ofstream out(json, std::ios::trunc);
  out << report.Json();
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", json.c_str());
    return 1;
  }
  std::printf("\nFigures written to %s; %s", json.c_str(),
              report.AllTargetsMet() ? "every target measured is met"
                                     : "some targets are missed (NO above)");
  if (report.Unmeasured() > 0) std::printf("; %d figure(s) not measured", report.Unmeasured());
  std::printf(".\n");
  return failed ? 1 : 0;
}
