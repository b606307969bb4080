// The reader of compiled terminfo entries on any bytes, as a file in a terminfo folder may
// hold them: the bytes are copied to a buffer of exactly their size, so that a read past
// them is caught, and what the reader makes of them must be the capabilities it looks for
// and nothing else, the same every time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/terminal/terminfo_file.h"

namespace {

const std::set<std::string> kStrings{"cup", "clear", "ed",    "el",    "ech",  "ich",
                                     "dch", "civis", "cnorm", "cvvis", "Ss"};
const std::set<std::string> kNumbers{"colors"};
const std::set<std::string> kFlags{"am", "xenl", "bce", "RGB", "Tc", "gn", "hc"};

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "terminfo_file: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::optional<dornake::TerminfoEntry> entry = dornake::ParseTerminfo(bytes);
  if (!entry) return 0;
  for (const auto& [name, value] : entry->strings) {
    Check(kStrings.contains(name), "a string the reader does not look for");
    Check(value.size() < size, "a string longer than the entry");
  }
  for (const auto& [name, value] : entry->numbers) {
    Check(kNumbers.contains(name), "a number the reader does not look for");
  }
  for (const std::string& name : entry->flags) {
    Check(kFlags.contains(name), "a flag the reader does not look for");
  }
  const std::optional<dornake::TerminfoEntry> again = dornake::ParseTerminfo(bytes);
  Check(again && again->strings == entry->strings && again->numbers == entry->numbers &&
            again->flags == entry->flags,
        "the same bytes read differently");
  return 0;
}
