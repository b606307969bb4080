/*
 * Compares text without regard to the case of ASCII letters; other bytes must match exactly,
 * whatever the locale.
 */
#include "command/command_context.h"

#include <algorithm>

namespace dornake::command {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal would read past the end of a shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace dornake::command
