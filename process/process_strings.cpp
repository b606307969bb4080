/*
 * Copies strings out of `environ` and lays pointers to a caller's strings out for exec-style
 * calls.
 */
#include "process/process_strings.h"

extern char** environ;

namespace dornake {

std::vector<std::string> EnvironmentCopy() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

NullEndedArray::NullEndedArray(const std::vector<std::string>& strings) {
  pointers_.reserve(strings.size() + 1);
  // c_str() gives const pointers and exec wants plain char*; nothing is written through them.
  for (const std::string& s : strings) pointers_.push_back(const_cast<char*>(s.c_str()));
  pointers_.push_back(nullptr);
}

}  // namespace dornake
