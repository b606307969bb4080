/*
 * Times programs in pseudo-terminals from their launch until their form is on the screen, and
 * reports medians and ratios. The setup program's frame is captured first, because the floor needs
 * its bytes in a file. Then the contenders run in turn, and their times are kept by round so that
 * AgainstPeer can divide times of the same round. The first dialog run also counts bytes, which
 * MeasureStartup returns for AddFormAgainstDialog to use.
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

#include "bench/stepped_run.h"

namespace dornake::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  double ms;
  std::unique_ptr<e2e::PtySession> session;  // still running
};

// Milliseconds from the start of the program to `drawn`.
Frame TimeToFrame(const e2e::SessionOptions& options, const e2e::Condition& drawn) {
  // The clock starts before the session is made, so launching the program is part of its time.
  const Clock::time_point start = Clock::now();
  auto session = std::make_unique<e2e::PtySession>(options);
  if (!session->WaitFor(drawn, kStepTimeout)) {
    throw std::runtime_error(options.program + " did not draw its form:\n" +
                             session->Screen().Dump());
  }
  // The time is taken while the session still runs, so ending the program is not part of it.
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
          std::move(session)};
}

// Works on a copy, so the caller's values keep their order by round. An even count averages the
// middle two: 1, 2, 4, 8 gives 3. At least one value is needed.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Private memory of a running process, clean and dirty, in kB; 0 when unknown.
double PrivateKilobytes(pid_t pid) {
  // If the file can't be opened, the loop reads nothing and the total stays 0.
  std::ifstream lines("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  double total = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name;
    double kilobytes = 0;
    // The heading line of the file has no number in second place, so its extraction fails and it
    // is skipped.
    if (fields >> name >> kilobytes && (name == "Private_Clean:" || name == "Private_Dirty:")) {
      total += kilobytes;
    }
  }
  return total;
}

// The first frame as dornake-setup sends it, for the floor to write; and its memory.
struct SetupFrame {
  std::string bytes;
  double private_kb = 0;
};

SetupFrame CaptureFrame(const Programs& programs) {
  const testing::TempDirectory folder;
  e2e::PtySession session(SetupOptions(programs, folder));
  // The form can match before its last bytes have come. Waiting for quiet puts those in the
  // transcript too; a program whose output has already ended is an error here.
  if (!session.WaitFor(FormDrawn(), kStepTimeout) || !WaitQuiet(session)) {
    throw std::runtime_error("dornake-setup did not draw its form:\n" + session.Screen().Dump());
  }
  return {session.Transcript(), PrivateKilobytes(session.pid())};
}

// One dialog run; on the first, its bytes too.
double TimeDialog(const Programs& programs, std::optional<DialogBytes>& bytes) {
  const testing::TempDirectory folder;
  Frame frame = TimeToFrame(DialogOptions(programs, folder), DialogDrawn());
  // Once the bytes are known, later runs give only their time. In the first run, too, the time was
  // taken before any typing.
  if (bytes) return frame.ms;
  e2e::PtySession& owned = *frame.session;
  WaitQuiet(owned);
  DialogBytes measured;
  measured.form = owned.BytesReceived();
  constexpr int kTyped = 10;
  for (int i = 0; i < kTyped; ++i) {
    // Read before the key is typed, so that even an immediate answer counts as new output.
    const std::uint64_t before = owned.BytesReceived();
    owned.Type("x");
    const e2e::Condition answered{"dialog's answer", [before](const e2e::ScreenSnapshot& screen) {
                                    return screen.bytes_received > before;
                                  }};
    if (!owned.WaitFor(answered, kStepTimeout)) throw std::runtime_error("dialog took no key");
    WaitQuiet(owned);
  }
  // Only bytes after the settled form count: 3000 for the form and 3420 at the end make 42 for
  // each of the ten characters.
  measured.per_character = static_cast<double>(owned.BytesReceived() - measured.form) / kTyped;
  bytes = measured;
  return frame.ms;
}

// A program timed once a round, and what it measured.
struct Contender {
  std::string name;
  std::function<double()> time;
  std::vector<double> ms;
};

// dornake-setup's start-up against one peer's, met at `most` times the peer's.
Figure AgainstPeer(const Contender& setup, const Contender& peer, std::string key, double most) {
  std::vector<double> ratios;
  for (std::size_t round = 0; round < setup.ms.size(); ++round) {
    // Dividing within a round lets a slow spell of the machine weigh on both programs, where a
    // ratio of two medians could mix different rounds.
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
  // `rounds` must be at least 1, or the medians below would have no values.
  const SetupFrame captured = CaptureFrame(programs);
  const testing::TempDirectory frame_folder;
  const std::string frame = frame_folder.Write("frame", captured.bytes).string();

  std::optional<DialogBytes> bytes;
  std::vector<Contender> contenders;
  // Makes a function that runs a program once in a new folder. The folder is made before the clock
  // starts, and the session is destroyed before the folder.
  const auto timed = [](auto options, e2e::Condition drawn) {
    return [options = std::move(options), drawn = std::move(drawn)] {
      const testing::TempDirectory folder;
      return TimeToFrame(options(folder), drawn).ms;
    };
  };
  // The order of these entries is fixed: the reports below pick them by index, 0 for the setup
  // program, then 1, 2 and, if installed, 3 for dialog.
  contenders.push_back(
      {"dornake-setup",
       timed([&](const testing::TempDirectory& folder) { return SetupOptions(programs, folder); },
             FormDrawn()),
       {}});
  contenders.push_back({"the ncurses form",
                        timed(
                            [&](const testing::TempDirectory& folder) {
                              return NcursesFormOptions(programs, folder);
                            },
                            FormDrawn()),
                        {}});
  contenders.push_back({"the C floor",
                        timed(
                            [&](const testing::TempDirectory& folder) {
                              return FrameFloorOptions(programs, folder, frame);
                            },
                            FormDrawn()),
                        {}});
  if (!programs.dialog.empty()) {
    // The first call falls in the round that is not counted, so the extra typing it does comes
    // before the counted rounds.
    contenders.push_back({"dialog --form", [&] { return TimeDialog(programs, bytes); }, {}});
  }
  // The first round warms the caches and is not counted.
  for (int round = 0; round <= rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      // The start moves on by one each round: four contenders run as 0 1 2 3, then 1 2 3 0, so
      // none is always first.
      Contender& contender = contenders[(i + static_cast<std::size_t>(round)) % contenders.size()];
      const double ms = contender.time();
      if (round > 0) contender.ms.push_back(ms);
    }
  }

  const Contender& setup = contenders[0];
  Figure first;
  first.section = "startup";
  first.key = "first_frame";
  first.label = "Start-up to the first complete frame";
  first.value = Median(setup.ms);
  first.unit = "ms";
  first.beside = "median of " + std::to_string(rounds) + " rounds, each program once a round";
  first.data = {{"rounds", rounds}};
  report.Add(std::move(first));
  report.Add(AgainstPeer(setup, contenders[1], "against_ncurses", 0.9));
  if (!programs.dialog.empty()) {
    // Index 3 exists only under the same condition that added dialog above.
    report.Add(AgainstPeer(setup, contenders[3], "against_dialog", 0.65));
  } else {
    report.Unavailable("startup", "against_dialog", "Start-up against dialog --form",
                       "dialog is not installed");
  }
  report.Add(AgainstPeer(setup, contenders[2], "against_floor", 1.3));

  Figure memory;
  memory.section = "startup";
  memory.key = "private_memory";
  memory.label = "Private memory with the form drawn";
  memory.value = captured.private_kb;
  memory.unit = "kB";
  memory.beside = "clean and dirty private pages (smaps_rollup)";
  memory.target = "< 2048 kB";
  // Zero means the memory could not be read, and that must not pass as a met target.
  memory.met = captured.private_kb > 0 && captured.private_kb < 2048;
  report.Add(std::move(memory));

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
  // A form of 500 bytes against dialog's 5000 gives a share of 0.1, shown as "(1/10)", which meets
  // the limit of 0.125.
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
