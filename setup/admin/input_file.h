#pragma once

#include <cstddef>
#include <string>

namespace dornake {

// The most --set-from reads: far more than eight settings of 255 characters take, and
// little enough that /dev/zero given by mistake is refused rather than read for ever.
inline constexpr std::size_t kInputLimit = 1 << 20;

// The whole of file `path`, or of standard input for "-": 0, or minus the errno of the
// call that failed (EFBIG past kInputLimit).
int ReadInput(const std::string& path, std::string& bytes);

}  // namespace dornake
