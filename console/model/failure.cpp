/*
 * Looks up the words of a failure number and begins the end of a run by throwing a RunEnd, which
 * FinishRun turns into a report and an exit status.
 */
#include "console/model/failure.h"

namespace dornake {

std::string_view FailureWords(int number) {
  switch (number) {
#define DORNAKE_FAILURE_CASE(name, number, words) \
  case number:                                    \
    return words;
    DORNAKE_FAILURES(DORNAKE_FAILURE_CASE)
#undef DORNAKE_FAILURE_CASE
    default:
      return "Unprintable error";
  }
}

void ReportFailure(Failure failure, FailureSite site, int error) {
  throw RunEnd{RunEnd::Kind::Failure, static_cast<int>(failure), site, error};
}

// Takes a bare number, so one outside the table can be raised too.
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
