/*
 * Checks the table from control sequences to keys through the decoder rather than by calling
 * SequenceKey, so the splitting of bytes into parameters and final byte is exercised too. Each
 * terminal's test hands a TERM name and a table of byte strings with expected keys to ExpectKeys,
 * which decodes every string in two ways and compares readable descriptions. Sequences that stand
 * for no PC key sit in the same tables and must yield KeyName::Other. The last two tests call
 * TermFamilyOf and InsideMultiplexer directly, with no decoder involved.
 */
#include "console/keys/key_sequences.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "console/testing/decoded_keys.h"

namespace dornake {
namespace {

struct SequenceCase {
  // A view of a string literal, so it stays valid for the whole run, but its length stops at the
  // first NUL. A hex escape takes in every hex digit after it: "\x1b[A" works because '[' is not
  // one, while ESC followed directly by a letter A to F or a digit would need the literal split in
  // two.
  std::string_view bytes;
  Key key;
};

constexpr Key N(KeyName name) {
  return Key::Named(name);
}
// Expecting this still demands one key: the whole sequence has to be consumed as a single unknown
// key, neither dropped without a trace nor spilled as typed characters.
constexpr Key kOther = N(KeyName::Other);
// Bits 4 and 1 make 5, which xterm sends as parameter 6 because the parameter is one more than the
// bits; rxvt sends the same pair as a final '@'.
constexpr std::uint8_t kCtrlShift = kCtrl | kShift;

// Each sequence must make exactly its one key, whole or fed a byte at a time.
void ExpectKeys(std::string_view term, const std::vector<SequenceCase>& cases) {
  // One options object serves the whole table, and TERM is the only field set, so the other
  // options keep their defaults.
  KeyDecoder::Options options;
  options.term = std::string(term);
  // The checks are EXPECT, not ASSERT, so one bad row does not hide the rows after it. All rows
  // share the same source lines, so the messages carry TERM and the bytes to tell which row
  // failed.
  for (const SequenceCase& c : cases) {
    std::string want = DescribeKey(c.key);
    EXPECT_EQ(DescribeKeys(DecodeAll(c.bytes, options)), want)
        << "TERM=" << term << " bytes " << ShowBytes(c.bytes);
    // Feeding single bytes makes the decoder hold a partial sequence between calls. A lone ESC or
    // "ESC [" must therefore not be turned into a key before the final byte arrives.
    EXPECT_EQ(DescribeKeys(DecodeByteByByte(c.bytes, options)), want)
        << "TERM=" << term << " bytes fed one by one " << ShowBytes(c.bytes);
  }
}

// xterm, VTE, Konsole and tmux share these; their terminfo names vary.
const std::vector<SequenceCase> kXtermFamily = {
    {"\x1b[A", N(KeyName::Up)},
    {"\x1b[B", N(KeyName::Down)},
    {"\x1b[C", N(KeyName::Right)},
    {"\x1b[D", N(KeyName::Left)},
    {"\x1b[H", N(KeyName::Home)},
    {"\x1b[F", N(KeyName::End)},
    {"\x1bOA", N(KeyName::Up)},  // cursor keys left in application mode
    {"\x1bOD", N(KeyName::Left)},
    {"\x1bOH", N(KeyName::Home)},
    {"\x1bOF", N(KeyName::End)},
    {"\x1b[2~", N(KeyName::Ins)},
    {"\x1b[3~", N(KeyName::Del)},
    {"\x1b[5~", N(KeyName::PgUp)},
    {"\x1b[6~", N(KeyName::PgDn)},
    {"\x1b[1~", N(KeyName::Home)},  // tmux, screen
    {"\x1b[4~", N(KeyName::End)},
    {"\x1bOP", Key::Fn(1)},
    {"\x1bOQ", Key::Fn(2)},
    {"\x1bOR", Key::Fn(3)},
    {"\x1bOS", Key::Fn(4)},
    {"\x1b[15~", Key::Fn(5)},
    {"\x1b[17~", Key::Fn(6)},
    {"\x1b[18~", Key::Fn(7)},
    {"\x1b[19~", Key::Fn(8)},
    {"\x1b[20~", Key::Fn(9)},
    {"\x1b[21~", Key::Fn(10)},
    {"\x1b[23~", Key::Fn(11)},
    {"\x1b[24~", Key::Fn(12)},
    {"\x1b[11~", Key::Fn(1)},  // VT220 forms
    {"\x1b[14~", Key::Fn(4)},
    {"\x1b[1;2P", Key::Fn(1, kShift)},
    {"\x1b[1;5Q", Key::Fn(2, kCtrl)},
    {"\x1b[1;6R", Key::Fn(3, kCtrlShift)},
    {"\x1b[1;3S", Key::Fn(4, kAlt)},
    {"\x1b[1;9P", Key::Fn(1, kAlt)},  // Meta
    {"\x1b[15;2~", Key::Fn(5, kShift)},
    {"\x1b[17;7~", Key::Fn(6, kCtrl | kAlt)},
    {"\x1b[24;5~", Key::Fn(12, kCtrl)},
    {"\x1bO2P", Key::Fn(1, kShift)},  // older xterm and Konsole
    {"\x1bO5S", Key::Fn(4, kCtrl)},
    {"\x1bO1;2Q", Key::Fn(2, kShift)},
    {"\x1b[1;5D", N(KeyName::CtrlLeft)},
    {"\x1b[1;5C", N(KeyName::CtrlRight)},
    {"\x1b[1;5H", N(KeyName::CtrlHome)},
    {"\x1b[1;5F", N(KeyName::CtrlEnd)},
    {"\x1b[5;5~", N(KeyName::CtrlPgUp)},
    {"\x1b[6;5~", N(KeyName::CtrlPgDn)},
    {"\x1b[1;6D", N(KeyName::CtrlLeft)},  // Shift is ignored by the grey keys
    {"\x1b[1;2A", N(KeyName::Up)},
    {"\x1b[1;2H", N(KeyName::Home)},
    {"\x1b[5;2~", N(KeyName::PgUp)},
    {"\x1b[2;2~", N(KeyName::Ins)},
    {"\x1bO5D", N(KeyName::CtrlLeft)},
    {"\x1b[1;5A", kOther},  // Ctrl-Up
    {"\x1b[1;5B", kOther},
    {"\x1b[1;3D", kOther},  // Alt-Left
    {"\x1b[1;7C", kOther},
    {"\x1b[2;5~", kOther},  // Ctrl-Ins
    {"\x1b[3;5~", kOther},
    {"\x1b[1;17A", kOther},  // a modifier the PC lacks
    {"\x1b[Z", N(KeyName::ShiftTab)},
    {"\x1b[1;5Z", kOther},
    {"\x1b[E", kOther},  // keypad 5
    {"\x1bOE", kOther},
    {"\x1b[25~", Key::Fn(3, kShift)},  // DEC's F13: rxvt's Shift-F3 under every TERM
    {"\x1b[35~", kOther},
    {"\x1b[1;5R", Key::Fn(3, kCtrl)},  // a key while no cursor report is awaited
    {"\x1b[12;40R", kOther},
    {"\x1bOp", Key::Char('0')},  // the keypad left in application mode
    {"\x1bOy", Key::Char('9')},
    {"\x1bOk", Key::Char('+')},
    {"\x1bOM", Key::Char(13)},
    {"\x1bO5p", kOther},
    {"\x1b\x1b[A", kOther},  // Alt-Up, ESC before the sequence
    {"\x1b\x1bOP", Key::Fn(1, kAlt)},
    {"\x1b\x1b[15;2~", Key::Fn(5, kShift | kAlt)},
};

TEST(KeySequences, XtermVteKonsoleTmux) {
  // None of these names starts with "linux", so one table holds for all of them. Two rows traced:
  // in CSI 17;7~ the number gives 17 - 11 = F6 and the modifier 7 - 1 = 6, Alt and Ctrl; in CSI
  // 12;40R the first parameter is not 1, so it is no modified F3 and becomes Other.
  for (std::string_view term : {"xterm-256color", "xterm", "vte", "konsole", "tmux-256color"}) {
    ExpectKeys(term, kXtermFamily);
  }
}

TEST(KeySequences, GnuScreen) {
  // The name holds "xterm" but starts with "screen". The cursor key appears in both its SS3 and
  // CSI forms, since either must give Up.
  ExpectKeys("screen.xterm-256color", {
                                          {"\x1b[1~", N(KeyName::Home)},
                                          {"\x1b[4~", N(KeyName::End)},
                                          {"\x1bOA", N(KeyName::Up)},
                                          {"\x1b[A", N(KeyName::Up)},
                                          {"\x1bOP", Key::Fn(1)},
                                          {"\x1b[24~", Key::Fn(12)},
                                          {"\x1b[1;5D", N(KeyName::CtrlLeft)},
                                      });
}

TEST(KeySequences, LinuxConsole) {
  // The double bracket takes its own path in SequenceKey, where only A to E count: ESC [ [ F is
  // Other although CSI F is End. In the shifted row, 25 is at index 0 and gives 0 + 3 = F3, 34 is
  // at index 7 and gives F10, and 27 is a gap in the list.
  ExpectKeys("linux", {
                          {"\x1b[[A", Key::Fn(1)},
                          {"\x1b[[B", Key::Fn(2)},
                          {"\x1b[[C", Key::Fn(3)},
                          {"\x1b[[D", Key::Fn(4)},
                          {"\x1b[[E", Key::Fn(5)},
                          {"\x1b[[F", kOther},
                          {"\x1b[17~", Key::Fn(6)},
                          {"\x1b[1~", N(KeyName::Home)},
                          {"\x1b[4~", N(KeyName::End)},
                          {"\x1b[G", kOther},  // keypad 5
                          {"\x1b[23~", Key::Fn(11)},
                          {"\x1b[25~", Key::Fn(3, kShift)},
                          {"\x1b[26~", Key::Fn(4, kShift)},
                          {"\x1b[28~", Key::Fn(5, kShift)},
                          {"\x1b[34~", Key::Fn(10, kShift)},
                          {"\x1b[27~", kOther},
                          {"\x1b\t", N(KeyName::ShiftTab)},  // its terminfo entry's kcbt
                          {"\x1b[Z", N(KeyName::ShiftTab)},
                      });
}

TEST(KeySequences, Rxvt) {
  for (std::string_view term : {"rxvt-unicode-256color", "rxvt"}) {
    // The byte '$' lies in the range of intermediates, yet CsiKey expects it as the final byte
    // with no intermediates, so the decoder has to end the sequence there. CSI 25^ adds Ctrl to
    // the Shift that code 25 already carries, giving Ctrl-Shift-F3. The last two rows show that
    // these finals take exactly one parameter.
    ExpectKeys(term, {
                         {"\x1b[7~", N(KeyName::Home)},
                         {"\x1b[8~", N(KeyName::End)},
                         {"\x1b[7$", N(KeyName::Home)},
                         {"\x1b[7^", N(KeyName::CtrlHome)},
                         {"\x1b[8^", N(KeyName::CtrlEnd)},
                         {"\x1b[5^", N(KeyName::CtrlPgUp)},
                         {"\x1b[6^", N(KeyName::CtrlPgDn)},
                         {"\x1b[6$", N(KeyName::PgDn)},
                         {"\x1b[2^", kOther},
                         {"\x1b[3$", N(KeyName::Del)},
                         {"\x1b[11~", Key::Fn(1)},
                         {"\x1b[12~", Key::Fn(2)},
                         {"\x1b[13~", Key::Fn(3)},
                         {"\x1b[14~", Key::Fn(4)},
                         {"\x1b[25~", Key::Fn(3, kShift)},
                         {"\x1b[29~", Key::Fn(6, kShift)},
                         {"\x1b[31~", Key::Fn(7, kShift)},
                         {"\x1b[33~", Key::Fn(9, kShift)},
                         {"\x1b[23$", Key::Fn(11, kShift)},
                         {"\x1b[24$", Key::Fn(12, kShift)},
                         {"\x1b[11^", Key::Fn(1, kCtrl)},
                         {"\x1b[23^", Key::Fn(11, kCtrl)},
                         {"\x1b[24@", Key::Fn(12, kCtrlShift)},
                         {"\x1b[25^", Key::Fn(3, kCtrlShift)},
                         {"\x1b[a", N(KeyName::Up)},  // Shift with the arrows
                         {"\x1b[b", N(KeyName::Down)},
                         {"\x1b[c", N(KeyName::Right)},
                         {"\x1b[d", N(KeyName::Left)},
                         {"\x1bOc", N(KeyName::CtrlRight)},
                         {"\x1bOd", N(KeyName::CtrlLeft)},
                         {"\x1bOa", kOther},  // Ctrl-Up
                         {"\x1bOb", kOther},
                         {"\x1b\x1b[A", kOther},
                         {"\x1b\x1b[11~", Key::Fn(1, kAlt)},
                         {"\x1b[$", kOther},
                         {"\x1b[1;2$", kOther},
                     });
  }
}

// st sends the VT100's editing functions for its editing keys while the keypad is off (as
// it always is here); no other terminal sends them, so they are read under every TERM.
TEST(KeySequences, StWithTheKeypadOff) {
  for (std::string_view term : {"st-256color", "st", "xterm-256color"}) {
    // The order inside CsiKey matters here: the st forms are tried before the letter keys, so CSI
    // P without a parameter is Del, while CSI 2P matches no st form, falls through and becomes F1
    // with 2 - 1 = Shift. The '?' in the last row makes the parameters invalid, so it is not taken
    // for Ins.
    ExpectKeys(term, {
                         {"\x1b[4h", N(KeyName::Ins)},
                         {"\x1b[4l", N(KeyName::Ins)},  // Shift-Ins
                         {"\x1b[L", kOther},            // Ctrl-Ins
                         {"\x1b[P", N(KeyName::Del)},
                         {"\x1b[2K", N(KeyName::Del)},   // Shift-Del
                         {"\x1b[M", kOther},             // Ctrl-Del
                         {"\x1b[H", N(KeyName::Home)},   // Home, and Ctrl-Home too
                         {"\x1b[2J", N(KeyName::Home)},  // Shift-Home
                         {"\x1b[4~", N(KeyName::End)},
                         {"\x1b[K", N(KeyName::End)},  // Shift-End
                         {"\x1b[J", N(KeyName::CtrlEnd)},
                         {"\x1b[E", kOther},  // the keypad's 5
                         {"\x1b[3h", kOther},
                         {"\x1b[4;5h", kOther},
                         {"\x1b[1J", kOther},
                         {"\x1b[1K", kOther},
                         {"\x1b[2P", Key::Fn(1, kShift)},  // older xterm's Shift-F1
                         {"\x1b[?4h", kOther},
                     });
  }
}

TEST(KeySequences, RxvtShiftedFunctionKeysUnderEveryTerm) {
  // The names are chosen without a plain rxvt or linux among them, because the shifted codes must
  // not depend on TERM.
  for (std::string_view term : {"screen.rxvt", "xterm-256color", "vt220", "tmux-256color"}) {
    // The codes skip 27 and 30, so the function number comes from the place in the list, not from
    // subtraction: 31 is at index 4 and gives F7. CSI 34;5~ joins the Shift built into 34 with 5 -
    // 1 = Ctrl.
    ExpectKeys(term, {
                         {"\x1b[25~", Key::Fn(3, kShift)},
                         {"\x1b[26~", Key::Fn(4, kShift)},
                         {"\x1b[28~", Key::Fn(5, kShift)},
                         {"\x1b[29~", Key::Fn(6, kShift)},
                         {"\x1b[31~", Key::Fn(7, kShift)},
                         {"\x1b[32~", Key::Fn(8, kShift)},
                         {"\x1b[33~", Key::Fn(9, kShift)},
                         {"\x1b[34~", Key::Fn(10, kShift)},
                         {"\x1b[25^", Key::Fn(3, kCtrlShift)},
                         {"\x1b[34;5~", Key::Fn(10, kCtrlShift)},
                         {"\x1b[27~", kOther},
                         {"\x1b[30~", kOther},
                     });
  }
}

// The match is on the start of the name: a suffix as in "linux-16color" is accepted, but
// "screen.linux" is Common because the word comes later. An empty TERM also falls back to Common.
TEST(TermFamilyOf, NamesTheFamiliesWithTheirOwnSequences) {
  EXPECT_EQ(TermFamilyOf("linux"), TermFamily::Linux);
  EXPECT_EQ(TermFamilyOf("linux-16color"), TermFamily::Linux);
  EXPECT_EQ(TermFamilyOf("rxvt-unicode"), TermFamily::Common);
  EXPECT_EQ(TermFamilyOf("xterm-256color"), TermFamily::Common);
  EXPECT_EQ(TermFamilyOf("screen.linux"), TermFamily::Common);
  EXPECT_EQ(TermFamilyOf(""), TermFamily::Common);
}

TEST(InsideMultiplexer, TmuxOrScreenByTheirVariablesOrTheirTerm) {
  // The function takes the two variables as flags and does not read the environment, so the rows
  // need no setup and the result does not depend on where the tests run.
  struct Case {
    std::string_view term;
    bool tmux_set;
    bool sty_set;
    bool inside;
  };
  // Either flag alone is enough, whatever TERM says, and with both unset the name decides by its
  // start. That is why "xscreen" is outside although it contains "screen".
  const Case cases[] = {
      {"xterm-256color", false, false, false},
      {"xterm-256color", true, false, true},  // tmux with its TERM set to xterm's
      {"xterm-256color", false, true, true},
      {"tmux-256color", false, false, true},  // through ssh from inside tmux
      {"tmux", false, false, true},
      {"screen", false, false, true},
      {"screen.xterm-256color", false, false, true},
      {"screen-256color-bce", false, false, true},
      {"linux", false, false, false},
      {"rxvt-unicode", false, false, false},
      {"st-256color", false, false, false},
      {"", false, false, false},
      {"xscreen", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsideMultiplexer(c.term, c.tmux_set, c.sty_set), c.inside)
        << "TERM=" << c.term << " TMUX " << (c.tmux_set ? "set" : "unset") << " STY "
        << (c.sty_set ? "set" : "unset");
  }
}

}  // namespace
}  // namespace dornake
