#pragma once

#include <cstdint>
#include <string_view>

namespace dornake {

// The failures that end a run: name, number and words, one line each. The report shows
// the words, never the number; a number without a line is "Unprintable error".
#define DORNAKE_FAILURES(X)                            \
  X(IllegalFunctionCall, 5, "Illegal function call")   \
  X(OutOfMemory, 7, "Out of memory")                   \
  X(OutOfStringSpace, 14, "Out of string space")       \
  X(DeviceFault, 25, "Device fault")                   \
  X(FileNotFound, 53, "File not found")                \
  X(DeviceIoError, 57, "Device I/O error")             \
  X(DiskFull, 61, "Disk full")                         \
  X(InputPastEndOfFile, 62, "Input past end of file")  \
  X(TooManyFiles, 67, "Too many files")                \
  X(PermissionDenied, 70, "Permission denied")         \
  X(DiskNotReady, 71, "Disk not ready")                \
  X(DiskMediaError, 72, "Disk-media error")            \
  X(PathFileAccessError, 75, "Path/File access error") \
  X(PathNotFound, 76, "Path not found")

enum class Failure : int {
#define DORNAKE_FAILURE_NAME(name, number, words) name = number,
  DORNAKE_FAILURES(DORNAKE_FAILURE_NAME)
#undef DORNAKE_FAILURE_NAME
};

// Every failure, in the order of their numbers.
inline constexpr Failure kFailures[] = {
#define DORNAKE_FAILURE_ENTRY(name, number, words) Failure::name,
    DORNAKE_FAILURES(DORNAKE_FAILURE_ENTRY)
#undef DORNAKE_FAILURE_ENTRY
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
  // The errno of the call that failed, carried to whoever tells the failure; 0 when no
  // call failed (a short file, a mode that lets no one write).
  int error = 0;
};

[[noreturn]] void ReportFailure(Failure failure, FailureSite site, int error = 0);
[[noreturn]] void ReportFailure(int failure_number, FailureSite site);
// The entry line has already put the cursor at the end of its text.
[[noreturn]] void BreakRun();
[[noreturn]] void EndRun();

// Exit statuses of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBreak = 130;

}  // namespace dornake
