/*
 * Times dornake-setup and its peers from start to the last byte of their first frame and turns the
 * times into medians and ratios in the report. An untimed run of each program comes first, because
 * its byte count tells the timed runs when to stop, and the setup's own bytes become the file that
 * the C floor writes. The rounds then fill one list of contenders, whose times are compared round
 * by round. dialog's byte counts come from a separate session and are returned, in the form
 * AddFormAgainstDialog takes.
 */
#include "bench/startup_figures.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/raw_start.h"
#include "bench/startup_programs.h"
#include "bench/stepped_run.h"

namespace dornake::bench {

namespace {

// The values are a copy, so sorting leaves the caller's list in round order. There must be at
// least one. An even count gives the mean of the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Private memory of a running process, clean and dirty, in kB; 0 when unknown.
double PrivateKilobytes(pid_t pid) {
  std::ifstream lines("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  double total = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    double kilobytes = 0;
    // A line whose second field is no number, such as the address range at the top, fails to parse
    // and is skipped. A file that can't be opened gives no lines, so the total stays 0.
    if (fields >> name >> kilobytes && (name == "Private_Clean:" || name == "Private_Dirty:")) {
      total += kilobytes;
    }
  }
  return total;
}

// What a program writes from its start to its first wait for a key, on a terminal that
// answers nothing; and its memory then.
struct FirstFrame {
  std::string bytes;
  double private_kb = 0;
};

FirstFrame CaptureFirstFrame(const RawProgram& program) {
  RawStart run(program);
  run.ReadUntilQuiet(kQuiet, kStepTimeout);
  // An empty frame would leave the timed runs no last byte to wait for.
  if (run.output().empty()) throw std::runtime_error(program.program + " wrote nothing");
  // The memory is read here while the run is still in scope, since the process's entry in /proc
  // goes when it ends.
  return {run.output(), PrivateKilobytes(run.pid())};
}

// dialog's form and what each character typed into its first field costs, through the
// emulator (not timed).
DialogBytes MeasureDialogBytes(const Programs& programs) {
  const testing::TempDirectory folder;
  e2e::PtySession owned(DialogOptions(programs, folder));
  if (!owned.WaitFor(DialogDrawn(), kStepTimeout)) {
    throw std::runtime_error("dialog did not draw its form:\n" + owned.Screen().Dump());
  }
  // The awaited screen can be there before the last bytes have come; the form is counted once they
  // have stopped.
  WaitQuiet(owned);
  DialogBytes measured;
  measured.form = owned.BytesReceived();
  constexpr int kTyped = 10;
  for (int i = 0; i < kTyped; ++i) {
    const std::uint64_t before = owned.BytesReceived();
    owned.Type("x");
    // One byte more than before shows that the answer has begun. The quiet wait after it lets the
    // rest arrive, so that the next key starts from a settled count.
    const e2e::Condition answered{"dialog's answer", [before](const e2e::ScreenSnapshot& screen) {
                                    return screen.bytes_received > before;
                                  }};
    if (!owned.WaitFor(answered, kStepTimeout)) throw std::runtime_error("dialog took no key");
    WaitQuiet(owned);
  }
  // The difference is shared among the ten keys: 2000 bytes for the form and 2150 at the end give
  // 15 a character.
  measured.per_character = static_cast<double>(owned.BytesReceived() - measured.form) / kTyped;
  return measured;
}

// A program timed once a round, and what it measured.
struct Contender {
  std::string name;
  std::function<double()> time;
  // One time for each counted round, in round order: the same index means the same round in every
  // contender.
  std::vector<double> ms;
};

// dornake-setup's start-up against one peer's, met at `most` times the peer's.
Figure AgainstPeer(const Contender& setup, const Contender& peer, std::string key, double most) {
  // Dividing within a round before taking the median compares times taken close together. With 8
  // and 12 ms against 10 and 20 ms, the ratios 0.8 and 0.6 give 0.7. Both lists need the same
  // length and at least one round.
  std::vector<double> ratios;
  for (std::size_t round = 0; round < setup.ms.size(); ++round) {
    ratios.push_back(setup.ms[round] / peer.ms[round]);
  }
  Figure figure;
  figure.section = "startup";
  figure.key = std::move(key);
  figure.label = "Start-up against " + peer.name;
  figure.value = Median(ratios);
  figure.unit = "x";
  figure.beside = peer.name + " " + Number(Median(peer.ms)) + " ms, median of " +
                  std::to_string(ratios.size()) + " rounds' ratios";
  figure.target = "<= " + Number(most) + " x";
  figure.met = figure.value <= most;
  figure.data = {{"peer_ms", Median(peer.ms)},
                 {"lowest_ratio", *std::min_element(ratios.begin(), ratios.end())},
                 {"highest_ratio", *std::max_element(ratios.begin(), ratios.end())}};
  return figure;
}

}  // namespace

std::optional<DialogBytes> MeasureStartup(const Programs& programs, int rounds, Report& report) {
  const testing::TempDirectory folder;
  const StartupPrograms started = StartupProgramsIn(programs, folder);
  const FirstFrame captured = CaptureFirstFrame(started.setup);
  // The frame goes in a folder of its own, apart from the one the programs run in; it must last
  // until the counts below have run the floor again.
  const testing::TempDirectory frame_folder;
  const std::string frame = frame_folder.Write("frame", captured.bytes).string();

  std::vector<Contender> contenders;
  // Each program's first frame is as long as it was once: the time to its last byte.
  const auto timed = [](const RawProgram& program) {
    const std::size_t bytes = CaptureFirstFrame(program).bytes.size();
    // Program and length are captured by value, because the closure is called long after the
    // argument, a temporary for the floor, is gone.
    return [program, bytes] { return MillisecondsToBytes(program, bytes); };
  };
  // The figures below pick contenders by their place in this list. dialog comes last, so that its
  // absence moves no other.
  contenders.push_back({"dornake-setup", timed(started.setup), {}});
  contenders.push_back({"the C ncurses form", timed(started.ncurses_c), {}});
  contenders.push_back({"the C floor", timed(FloorProgram(programs, folder, frame)), {}});
  contenders.push_back({"the C++ ncurses form", timed(started.ncurses_cpp), {}});
  if (!programs.dialog.empty()) contenders.push_back({"dialog --form", timed(started.dialog), {}});
  // The first round warms the caches and is not counted.
  for (int round = 0; round <= rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      // The starting place moves on by one each round: with five contenders, round 1 runs 1, 2, 3,
      // 4, 0, so none keeps the place after the same pause or load.
      Contender& contender = contenders[(i + static_cast<std::size_t>(round)) % contenders.size()];
      const double ms = contender.time();
      if (round > 0) contender.ms.push_back(ms);
    }
  }

  // A reference into the list, which must not grow from here on.
  const Contender& setup = contenders[0];
  Figure first;
  first.section = "startup";
  first.key = "first_frame";
  first.label = "Start-up to the first complete frame";
  first.value = Median(setup.ms);
  first.unit = "ms";
  first.beside = "median of " + std::to_string(rounds) +
                 " rounds, each program once a round on a pty of its own, to its frame's last byte";
  first.data = {{"rounds", rounds}};
  report.Add(std::move(first));
  report.Add(AgainstPeer(setup, contenders[1], "against_ncurses", 0.85));
  report.Add(AgainstPeer(setup, contenders[3], "against_ncurses_cpp", 0.9));
  std::optional<DialogBytes> bytes;
  if (!programs.dialog.empty()) {
    report.Add(AgainstPeer(setup, contenders[4], "against_dialog", 0.65));
    bytes = MeasureDialogBytes(programs);
  } else {
    report.Unavailable("startup", "against_dialog", "Start-up against dialog --form",
                       "dialog is not installed");
  }
  report.Add(AgainstPeer(setup, contenders[2], "against_floor", 1.2));
  MeasureStartupCounts(programs, frame, report);

  Figure memory;
  memory.section = "startup";
  memory.key = "private_memory";
  memory.label = "Private memory with the form drawn";
  memory.value = captured.private_kb;
  memory.unit = "kB";
  memory.beside = "clean and dirty private pages (smaps_rollup)";
  memory.target = "< 2048 kB";
  // 0 stands for memory that could not be read, so it must not pass as below the limit.
  memory.met = captured.private_kb > 0 && captured.private_kb < 2048;
  report.Add(std::move(memory));

  // With no target and `met` left empty, this figure is there only to compare with.
  if (bytes) {
    Figure typed;
    typed.section = "startup";
    typed.key = "dialog_per_character";
    typed.label = "Peer: dialog --form bytes per character typed";
    typed.value = bytes->per_character;
    typed.unit = "bytes/key";
    typed.beside = "for comparison with the keys above";
    report.Add(std::move(typed));
  }
  return bytes;
}
void AddFormAgainstDialog(std::uint64_t form_bytes, const std::optional<DialogBytes>& dialog,
                          Report& report) {
  if (!dialog) {
    report.Unavailable("form", "against_dialog", "Form: bytes against dialog --form",
                       "dialog is not installed");
    return;
  }
  // 500 bytes against dialog's 4000 give a share of 0.125, shown as 1/8, which just meets the
  // target. dialog's count must not be 0.
  const double share = static_cast<double>(form_bytes) / static_cast<double>(dialog->form);
  Figure figure;
  figure.section = "form";
  figure.key = "against_dialog";
  figure.label = "Form: bytes against dialog --form";
  figure.value = static_cast<double>(form_bytes);
  figure.unit = "bytes";
  figure.beside =
      "dialog --form " + std::to_string(dialog->form) + " (1/" + Number(1.0 / share) + ")";
  figure.target = "<= 1/8 of dialog --form";
  figure.met = share <= 1.0 / 8;
  figure.data = {{"dialog_bytes", static_cast<double>(dialog->form)}, {"share", share}};
  report.Add(std::move(figure));
}

}  // namespace dornake::bench
