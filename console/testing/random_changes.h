#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "console/model/console.h"

namespace dornake::testing {

// Random changes to a console model, for checks that must hold after any of them:
// colours, text with control bytes and bytes above 127, typing, cursor steps, blanks,
// clears, line ends that scroll, cursor shapes, the function-key line, the last column.
class RandomChanges {
 public:
  RandomChanges(Console& console, unsigned seed) : console_(console), random_(seed) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // Mostly printable ASCII, else control bytes, ESC, DEL and bytes above 127.
  std::uint8_t Byte();
  std::string Text(int length);
  // One change to the model, described for a failure message.
  std::string Apply();
  // What another program may leave on a terminal: text, colours, attributes, moves.
  std::string Garbage();

 private:
  Console& console_;
  std::mt19937 random_;
};

}  // namespace dornake::testing
