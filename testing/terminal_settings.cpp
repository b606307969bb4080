/*
 * Builds two fixed sets of terminal settings and compares settings field by field, as a yes or no
 * or as text. Both builders start from a zeroed termios, so whatever they do not set is 0.
 * SameSettings and SettingsDifference look at the same fields, and a field added to one belongs in
 * the other, or the two would disagree.
 */
#include "testing/terminal_settings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace dornake::testing {

namespace {

// Appends nothing for equal flags. Flags print in octal, the actual value first: expected 2 and
// actual 0 for c_lflag give "c_lflag is 0, expected 02; ". The name is printed by length because a
// string_view need not end in a zero byte.
void CompareFlags(std::string_view name, tcflag_t expected, tcflag_t actual, std::string& out) {
  if (expected == actual) return;
  char line[96];
  std::snprintf(line, sizeof line, "%.*s is %#o, expected %#o; ", static_cast<int>(name.size()),
                name.data(), actual, expected);
  out += line;
}

}  // namespace

termios CookedSettings() {
  termios cooked{};
  cooked.c_iflag = BRKINT | ICRNL | IXON | IXANY | IMAXBEL | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_cflag = CS7 | PARENB | CREAD | HUPCL;
  cooked.c_lflag = ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN;
  cooked.c_cc[VINTR] = 3;
  cooked.c_cc[VQUIT] = 28;
  cooked.c_cc[VERASE] = 127;
  cooked.c_cc[VEOF] = 4;
  cooked.c_cc[VSUSP] = 26;
  // These two count only once ICANON is off: a read then returns after at most 5 tenths of a
  // second, even with no bytes.
  cooked.c_cc[VMIN] = 0;
  cooked.c_cc[VTIME] = 5;
  // Speeds come after c_cflag because some systems keep them in its bits, where a later assignment
  // would wipe them.
  cfsetispeed(&cooked, B38400);
  cfsetospeed(&cooked, B38400);
  return cooked;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

termios UnusualSettings() {
  termios settings{};
  settings.c_iflag = ICRNL | IXON | IUTF8 | IMAXBEL;
  settings.c_oflag = OPOST | ONLCR;
  settings.c_cflag = CS8 | CREAD | HUPCL;
  // TOSTOP, which CookedSettings leaves off, stops background jobs that write to the terminal.
  settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN | TOSTOP;
  settings.c_cc[VINTR] = 0x03;
  settings.c_cc[VQUIT] = 0x1C;
  settings.c_cc[VERASE] = 0x08;  // most terminals send 0x7F
  settings.c_cc[VKILL] = 0x15;
  settings.c_cc[VEOF] = 0x04;
  settings.c_cc[VSTART] = 0x11;
  settings.c_cc[VSTOP] = 0x13;
  settings.c_cc[VSUSP] = 0x1A;
  settings.c_cc[VWERASE] = 0x17;
  settings.c_cc[VLNEXT] = 0x16;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  return settings;
}

std::string SettingsDifference(const termios& expected, const termios& actual) {
  std::string out;
  CompareFlags("c_iflag", expected.c_iflag, actual.c_iflag, out);
  CompareFlags("c_oflag", expected.c_oflag, actual.c_oflag, out);
  CompareFlags("c_cflag", expected.c_cflag, actual.c_cflag, out);
  CompareFlags("c_lflag", expected.c_lflag, actual.c_lflag, out);
  // Each differing character adds its own piece: where VERASE is index 2, expected 8 and actual
  // 127 give "c_cc[2] is 127, expected 8; ".
  for (int i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] == actual.c_cc[i]) continue;
    char line[64];
    std::snprintf(line, sizeof line, "c_cc[%d] is %d, expected %d; ", i, actual.c_cc[i],
                  expected.c_cc[i]);
    out += line;
  }
  if (cfgetispeed(&expected) != cfgetispeed(&actual) ||
      cfgetospeed(&expected) != cfgetospeed(&actual)) {
    out += "speeds differ; ";
  }
  return out;
}

}  // namespace dornake::testing
