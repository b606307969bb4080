#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dornake::testing {

// Where the sections of a compiled entry begin.
struct TerminfoLayout {
  std::size_t flags = 0;
  std::size_t numbers = 0;
  std::size_t offsets = 0;
  std::size_t table = 0;
  std::size_t standard_end = 0;  // past the string table and its padding
  std::size_t extended_flags = 0;
  std::size_t extended_offsets = 0;
  std::size_t extended_table = 0;
  std::size_t extended_names = 0;  // the names, after the values, in the extended table
};

// A compiled terminfo entry written as term(5) lays it out; what the tests feed the reader.
// Flags and numbers are written as given (-1 absent, -2 cancelled); a string without a
// value is absent.
struct TerminfoBytes {
  bool wide_numbers = false;  // the format of 32-bit numbers
  std::string names = "test|a terminal of the tests";
  std::vector<std::uint8_t> flags;
  std::vector<int> numbers;
  std::vector<std::optional<std::string>> strings;
  bool extended = false;  // an extended section, even an empty one
  std::vector<std::pair<std::string, std::uint8_t>> extended_flags;
  std::vector<std::pair<std::string, int>> extended_numbers;
  std::vector<std::pair<std::string, std::optional<std::string>>> extended_strings;

  std::vector<std::uint8_t> Bytes(TerminfoLayout* layout = nullptr) const;
};

// An entry with standard capabilities at the places the reader knows and extended ones,
// `colors` telling entries apart.
TerminfoBytes SampleTerminfo(int colors);

// The little-endian short at `at`, written over.
void PutShort(std::vector<std::uint8_t>& bytes, std::size_t at, int value);

}  // namespace dornake::testing
