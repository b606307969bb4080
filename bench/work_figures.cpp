/*
 * Turns callgrind instruction counts into the figures of the report's "work" section. Counts come
 * by two paths: the in-process bench run as a child that collects only between its toggles, and
 * the real program profiled whole on a pseudo-terminal and told from outside to dump. On both, the
 * number is parsed out of a profile file in a temporary folder. The costs per key are differences
 * between two runs, so that the work common to both drops out. A failed child or a profile without
 * totals throws and ends the measuring, while an absent valgrind is reported as a figure not
 * available.
 */
#include "bench/work_figures.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/stepped_run.h"
#include "process/process_strings.h"
#include "testing/run_program.h"
#include "testing/temp_directory.h"

namespace dornake::bench {

namespace {

// Runs `argv` in this process's environment and gives its standard output; throws
// unless it exits 0 within the time a profiled run may take.
std::string Output(const std::vector<std::string>& argv) {
  const testing::ProgramRun run =
      testing::RunProgram(argv.front(), argv, EnvironmentCopy(), std::filesystem::current_path(),
                          std::chrono::minutes(10));
  if (!run.finished || run.exit_status != 0) {
    std::string command;
    for (const std::string& arg : argv) command += arg + " ";
    // Keeps the last 2,000 bytes of the error output: of 5,000 bytes, those from 3,000 on. The
    // size is tested first because the subtraction is unsigned and would wrap round for a shorter
    // text.
    throw std::runtime_error("failed: " + command + "\n" +
                             run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0));
  }
  return run.out;
}

// "name value" lines.
std::map<std::string, double> Values(const std::string& text) {
  // Reading stops at the first pair that does not parse, and a name printed twice keeps its later
  // value.
  std::map<std::string, double> values;
  std::istringstream lines(text);
  std::string name;
  double value = 0;
  while (lines >> name >> value) values[name] = value;
  return values;
}

struct Counted {
  double instructions;
  std::map<std::string, double> printed;
};

// The instructions of a callgrind profile; no value when it has no totals (yet).
std::optional<double> Totals(const std::string& out_file) {
  // A profile that cannot be opened yields no lines and so no value, which lets a caller poll for
  // a file that does not exist yet.
  std::ifstream profile(out_file);
  std::string line;
  std::optional<double> found;
  while (std::getline(profile, line)) {
    for (const char* head : {"totals:", "summary:"}) {
      // The last matching line wins, and std::stod takes the first number after the colon,
      // skipping the blanks before it.
      if (line.rfind(head, 0) == 0) found = std::stod(line.substr(std::strlen(head)));
    }
  }
  return found;
}

// The instructions that callgrind counted between the bench's toggles.
Counted Count(const Programs& programs, const std::vector<std::string>& arguments) {
  const testing::TempDirectory folder;
  const std::string out_file = folder.File("callgrind.out");
  // Collection starts switched off so that the bench's first toggle turns it on and the second
  // off; started on, the toggles would count everything except the measured call.
  std::vector<std::string> argv = {programs.valgrind, "--tool=callgrind", "--collect-atstart=no",
                                   "--callgrind-out-file=" + out_file, programs.work_bench};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The child has to end before the profile is read, so the count is 0 here and filled in below.
  Counted counted{0, Values(Output(argv))};
  const std::optional<double> totals = Totals(out_file);
  if (!totals) throw std::runtime_error("callgrind wrote no totals to " + out_file);
  counted.instructions = *totals;
  return counted;
}

// The real program under callgrind on the bench's terminal, its profile dumped once its
// form waits for the first key: everything from exec on, the loader included.
double InstructionsToFirstFrame(const Programs& programs) {
  const testing::TempDirectory folder;
  const std::string out_file = folder.File("callgrind.out");
  e2e::SessionOptions options = SetupOptions(programs, folder);
  // The program's path goes into the arguments before the next line overwrites it with valgrind's.
  // Collection is left on from the start, unlike in Count.
  options.arguments = {"--tool=callgrind", "--callgrind-out-file=" + out_file, options.program};
  options.program = programs.valgrind;
  e2e::PtySession session(options);
  constexpr std::chrono::seconds kUnderValgrind{60};
  if (!session.WaitFor(FormDrawn(), kUnderValgrind) || !WaitQuiet(session)) {
    throw std::runtime_error("dornake-setup under callgrind did not draw its form:\n" +
                             session.Screen().Dump());
  }
  // Takes the tool from valgrind's own folder: "/usr/bin/valgrind" gives
  // "/usr/bin/callgrind_control". Without a slash, rfind gives npos, npos + 1 is 0, and the bare
  // name remains.
  const std::string control =
      programs.valgrind.substr(0, programs.valgrind.rfind('/') + 1) + "callgrind_control";
  Output({control, "--dump=first key wait", std::to_string(session.pid())});
  // callgrind writes the dump as <file>.1 once the program runs on to its next call.
  const auto deadline = std::chrono::steady_clock::now() + kUnderValgrind;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<double> totals = Totals(out_file + ".1")) return *totals;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("callgrind wrote no dump to " + out_file + ".1");
}

Figure WorkFigure(std::string key, std::string label, double value, std::string unit) {
  Figure figure;
  figure.section = "work";
  figure.key = std::move(key);
  figure.label = std::move(label);
  figure.value = value;
  figure.unit = std::move(unit);
  return figure;
}

}  // namespace

void MeasureWork(const Programs& programs, Report& report) {
  if (programs.valgrind.empty()) {
    // This one entry stands for the whole section, since nothing below can be counted.
    report.Unavailable("work", "typing", "Work: typing a key in-process",
                       "valgrind is not installed");
    return;
  }
  const double start = InstructionsToFirstFrame(programs);
  Figure started = WorkFigure("first_frame", "Work: exec to the first key wait (callgrind)", start,
                              "instructions");
  started.beside = "the real program on the bench's terminal, the loader included";
  report.Add(std::move(started));

  constexpr int kTyped = 30;
  const Counted enter_only = Count(programs, {"type", "0"});
  const Counted typed = Count(programs, {"type", std::to_string(kTyped)});
  const Counted edited = Count(programs, {"edit"});

  // With 4,000 instructions for Enter alone and 94,000 for the 30 characters and Enter, a key
  // costs 90,000 / 30 = 3,000. The target is checked against the rounded value.
  const double per_key = std::round((typed.instructions - enter_only.instructions) / kTyped);
  Figure typing =
      WorkFigure("typing", "Work: typing a character in-process", per_key, "instructions/key");
  typing.beside = std::to_string(kTyped) + " characters typed, less Enter alone";
  typing.target = "<= 5000";
  typing.met = per_key <= 5000;
  typing.data = {{"keys", kTyped}, {"enter_alone", enter_only.instructions}};
  report.Add(std::move(typing));

  // The bench reports its own number of keys, 50 for its mix with Enter left out; at() throws if
  // that line is missing.
  const double edit_keys = edited.printed.at("keys");
  const double per_edit = std::round((edited.instructions - enter_only.instructions) / edit_keys);
  Figure editing =
      WorkFigure("editing", "Work: a mix of editing keys in-process", per_edit, "instructions/key");
  editing.beside = Number(edit_keys) + " keys: typing, moves, insert, Backspace";
  editing.data = {{"keys", edit_keys}};
  report.Add(std::move(editing));

  // Each editing key in the middle of an entry of 200 characters, the entry's typing and
  // moves counted once and taken away.
  constexpr int kEdits = 10;
  for (const char* key : {"insert", "delete", "backspace"}) {
    // Each key needs its own baseline: the insert run presses Ins even for a count of 0, so that
    // press cancels out and only the inserted characters remain.
    const Counted none = Count(programs, {"long", key, "0"});
    const Counted edited_long = Count(programs, {"long", key, std::to_string(kEdits)});
    const double per = std::round((edited_long.instructions - none.instructions) / kEdits);
    const std::string name = std::string(key) == "insert" ? "Ins (a character inserted)"
                             : std::string(key) == "delete" ? "Del"
                                                            : "Backspace";
    Figure figure = WorkFigure(std::string("long_") + key,
                               "Work: " + name + " in a 200-character entry", per,
                               "instructions/key");
    figure.beside = std::to_string(kEdits) + " keys in its middle, less the entry without them";
    figure.target = "<= 30000";
    figure.met = per <= 30000;
    figure.data = {{"keys", kEdits}};
    report.Add(std::move(figure));
  }

  for (const char* operation : {"load", "save"}) {
    const testing::TempDirectory folder;
    // No baseline is taken away here, as the toggles enclose just the one load or save; the save
    // that prepares a load runs uncounted.
    const Counted file = Count(programs, {operation, folder.path().string()});
    Figure figure =
        WorkFigure(operation, std::string("Work: ") + operation + " eight settings of 32,767 bytes",
                   file.instructions, "instructions");
    figure.beside = Number(file.printed.at("bytes")) + " bytes in DORNAKE.CFG";
    figure.data = {{"file_bytes", file.printed.at("bytes")},
                   {"per_byte", file.instructions / file.printed.at("bytes")}};
    report.Add(std::move(figure));
  }
}

}  // namespace dornake::bench
