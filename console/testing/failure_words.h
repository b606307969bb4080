#pragma once

#include <string>

#include "console/model/failure.h"

namespace dornake::testing {

// The words a test expects of `failure`, taken from the one table: only FailureWordsTest
// holds the words as users read them, so changing one breaks that test alone.
inline std::string WordsOf(Failure failure) {
  return std::string(FailureWords(static_cast<int>(failure)));
}

}  // namespace dornake::testing
