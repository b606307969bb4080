#include "console/model/failure.h"

namespace dornake {

std::string_view FailureWords(int number) {
  switch (number) {
    case 5:
      return "Illegal function call";
    case 7:
      return "Out of memory";
    case 14:
      return "Out of string space";
    case 25:
      return "Device fault";
    case 53:
      return "File not found";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 67:
      return "Too many files";
    case 70:
      return "Permission denied";
    case 71:
      return "Disk not ready";
    case 72:
      return "Disk-media error";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Unprintable error";
  }
}

void ReportFailure(Failure failure, FailureSite site) {
  ReportFailure(static_cast<int>(failure), site);
}

void ReportFailure(int failure_number, FailureSite site) {
  throw RunEnd{RunEnd::Kind::Failure, failure_number, site};
}

void BreakRun() {
  throw RunEnd{RunEnd::Kind::Break, 0, {}};
}

void EndRun() {
  throw RunEnd{RunEnd::Kind::Normal, 0, {}};
}

}  // namespace dornake
