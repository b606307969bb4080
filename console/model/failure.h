#pragma once

#include <cstdint>
#include <string_view>

namespace dornake {

// The failures that end a run, by number; the report shows the words, never the number.
enum class Failure : int {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  OutOfStringSpace = 14,
  DeviceFault = 25,
  FileNotFound = 53,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  TooManyFiles = 67,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

// The words of failure `number`; "Unprintable error" for a number without words.
std::string_view FailureWords(int number);

// Where a failure was raised: shown as "SSSS:OOOO" in the report, one pair per failing
// step, so that two reports with the same words still tell the steps apart.
struct FailureSite {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const FailureSite&) const = default;
};

// How a run ends. Thrown by ReportFailure, BreakRun and EndRun and caught at the top of
// the run, where the end sequence runs; so none of them returns to its caller.
struct RunEnd {
  enum class Kind { Normal, Failure, Break };
  Kind kind = Kind::Normal;
  int failure = 0;
  FailureSite site;
};

[[noreturn]] void ReportFailure(Failure failure, FailureSite site);
[[noreturn]] void ReportFailure(int failure_number, FailureSite site);
// The entry line has already put the cursor at the end of its text.
[[noreturn]] void BreakRun();
[[noreturn]] void EndRun();

// Exit statuses of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBreak = 130;

}  // namespace dornake
