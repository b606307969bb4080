#include "console/model/program_end.h"

#include <cstdio>
#include <string>

namespace dornake {

namespace {

constexpr std::string_view kModuleName = "DRN3SET ";
constexpr std::string_view kLineEnd = "\r\n";

// The texts of the end of a run go to the standard output; when that is the console
// they land on the model, each character keeping the colours of its cell.
class StandardOutput {
 public:
  explicit StandardOutput(Console& console) : console_(console) {}

  void Write(std::string_view text) {
    if (console_.host().OutputIsConsole()) {
      for (char c : text) console_.PutKeepingColours(static_cast<std::uint8_t>(c));
    } else {
      console_.host().WriteStandardOutput(text);
    }
  }

  void LineEnd() {
    if (console_.host().OutputIsConsole()) {
      console_.LineEnd();
    } else {
      console_.host().WriteStandardOutput(kLineEnd);
    }
  }

 private:
  Console& console_;
};

// The last steps of every run: with the failure mark set and both standard input and
// output on the console, "Hit any key to return to system" and one key; then the
// terminal is handed back as it was found. Gives the exit status for `kind`.
int EndSequence(Console& console, RunEnd::Kind kind) {
  ConsoleHost& host = console.host();
  const bool failure_mark = kind != RunEnd::Kind::Normal;
  if (failure_mark && host.InputIsConsole() && host.OutputIsConsole()) {
    StandardOutput out(console);
    out.LineEnd();
    out.Write("Hit any key to return to system");
    host.Present(console.screen());
    host.Pause();
    console.DiscardKeys();
    (void)console.ReadKey();
    out.LineEnd();
  }
  host.Restore(console.screen());
  switch (kind) {
    case RunEnd::Kind::Normal:
      return kExitNormal;
    case RunEnd::Kind::Failure:
      return kExitFailure;
    case RunEnd::Kind::Break:
      return kExitBreak;
  }
  return kExitFailure;
}

}  // namespace

std::string ReportLine(int failure_number, FailureSite site) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", site.segment, site.offset);
  std::string line(FailureWords(failure_number));
  line += " in module ";
  line += kModuleName;
  line += " at address ";
  line += address;
  return line;
}

int FinishRun(Console& console, const RunEnd& end) {
  StandardOutput out(console);
  switch (end.kind) {
    case RunEnd::Kind::Failure:
      out.LineEnd();
      out.Write(ReportLine(end.failure, end.site));
      out.LineEnd();
      break;
    case RunEnd::Kind::Break:
      console.DiscardKeys();
      out.Write("*Break*");
      break;
    case RunEnd::Kind::Normal:
      break;
  }
  return EndSequence(console, end.kind);
}

}  // namespace dornake
