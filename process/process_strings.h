#pragma once

#include <string>
#include <vector>

namespace dornake {

// This process's environment, copied: "NAME=value" entries in their order.
std::vector<std::string> EnvironmentCopy();

// Strings as the NULL-ended array of char* that exec and posix_spawn take for arguments
// and environment; the strings stay owned by the caller and must outlive it.
class NullEndedArray {
 public:
  explicit NullEndedArray(const std::vector<std::string>& strings);
  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<char*> pointers_;
};

}  // namespace dornake
