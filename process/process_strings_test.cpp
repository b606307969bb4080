/*
 * Checks the pointer array's contents and ending for none, one and several strings, and the
 * environment copy against variables set and unset just before.
 */
#include "process/process_strings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

namespace dornake {
namespace {

TEST(NullEndedArrayTest, HoldsEachStringInOrderThenNull) {
  for (const std::vector<std::string>& strings :
       {std::vector<std::string>{}, {"lp"}, {"/C", "COPY", "", "LPT1:"}}) {
    const NullEndedArray array(strings);
    for (std::size_t i = 0; i < strings.size(); ++i) {
      // Compares addresses, not text: the array must point into the caller's strings. The empty
      // string in the third case must not end it early.
      EXPECT_EQ(array.data()[i], strings[i].c_str()) << "string " << i;
    }
    EXPECT_EQ(array.data()[strings.size()], nullptr) << strings.size() << " strings";
  }
}

TEST(EnvironmentCopyTest, HasWhatWasSetAndNothingUnset) {
  ASSERT_EQ(setenv("DORNAKE_COPY_TEST", "a=b c", 1), 0);
  ASSERT_EQ(unsetenv("DORNAKE_COPY_GONE"), 0);
  const std::vector<std::string> copy = EnvironmentCopy();
  EXPECT_EQ(std::count(copy.begin(), copy.end(), "DORNAKE_COPY_TEST=a=b c"), 1);
  EXPECT_TRUE(std::none_of(copy.begin(), copy.end(), [](const std::string& entry) {
    // rfind from position 0 tests only the entry's start.
    return entry.rfind("DORNAKE_COPY_GONE=", 0) == 0;
  }));
  unsetenv("DORNAKE_COPY_TEST");
}

}  // namespace
}  // namespace dornake
