#pragma once

#include <string>
#include <string_view>

// The control sequences the program sends to a terminal, in one place; doc/terminal-
// sequences.md lists each with what it is for and when it is sent. Counts of 1 are left
// out where the terminal takes that as 1.
namespace dornake::sequences {

inline constexpr char kEscape = '\x1b';
inline constexpr std::string_view kCsi = "\x1b[";
inline constexpr std::string_view kDcs = "\x1bP";  // DECRQSS asks in it, and is answered

// The renderer's.
inline constexpr std::string_view kHideCursor = "\x1b[?25l";            // DECTCEM
inline constexpr std::string_view kShowCursor = "\x1b[?25h";            // DECTCEM
inline constexpr std::string_view kEraseScreen = "\x1b[2J";             // ED 2
inline constexpr std::string_view kHomeAndEraseToEnd = "\x1b[H\x1b[J";  // CUP, ED
inline constexpr std::string_view kEraseToRowEnd = "\x1b[K";            // EL
inline constexpr std::string_view kEraseToScreenEnd = "\x1b[J";         // ED
inline constexpr std::string_view kCursorHome = "\x1b[H";               // CUP
inline constexpr std::string_view kUnderlineCursor = "\x1b[3 q";        // DECSCUSR 3
inline constexpr std::string_view kBlockCursor = "\x1b[1 q";            // DECSCUSR 1
inline constexpr std::string_view kLinuxUnderlineCursor = "\x1b[?2c";
inline constexpr std::string_view kLinuxBlockCursor = "\x1b[?4c";
// GNU screen's very visible cursor (terminfo cvvis) and its normal one (in cnorm).
inline constexpr std::string_view kVeryVisibleCursor = "\x1b[34l";
inline constexpr std::string_view kNormalVisibleCursor = "\x1b[34h";
// The keypad in application mode and back (DECKPAM, DECKPNM), inside tmux.
inline constexpr std::string_view kKeypadApplication = "\x1b=";
inline constexpr std::string_view kKeypadNumeric = "\x1b>";
inline constexpr std::string_view kDefaultColours = "\x1b[m";  // SGR without parameters: 0
inline constexpr std::string_view kSgrResetStart = "\x1b[0";   // SGR 0, more parameters to come
inline constexpr std::string_view kNewLine = "\r\n";           // CR LF
inline constexpr char kBell = '\a';
// A screen flowed into lines on a terminal too narrow for it begins from a clear one.
inline constexpr std::string_view kFlowedScreenStart = "\x1b[0m\x1b[H\x1b[2J";

// The terminal back end's: its questions before the first frame, in one write (DECRQSS
// of the cursor style, DECRQM of the blink and shown modes, DA1 last).
inline constexpr std::string_view kTerminalQueries = "\x1bP$q q\x1b\\\x1b[?12$p\x1b[?25$p\x1b[c";
inline constexpr std::string_view kCursorPositionRequest = "\x1b[6n";  // DSR 6
inline constexpr std::string_view kCursorBlinks = "\x1b[?12h";         // xterm's mode 12
inline constexpr std::string_view kCursorSteady = "\x1b[?12l";
inline constexpr std::string_view kLinuxDefaultCursor = "\x1b[?0c";

// What a terminfo entry says for the renderer's sequences where it has them.
inline constexpr std::string_view kTerminfoCursorAddress = "\x1b[%i%p1%d;%p2%dH";
inline constexpr std::string_view kTerminfoInsertCharacters = "\x1b[%p1%d@";
inline constexpr std::string_view kTerminfoDeleteCharacters = "\x1b[%p1%dP";

// ESC [ n `final`, the count left out for 1.
inline std::string Counted(int count, char final) {
  std::string sequence(kCsi);
  if (count != 1) sequence += std::to_string(count);
  sequence += final;
  return sequence;
}

// The decimal digits of a count of one or more.
inline std::size_t DigitCount(int count) {
  std::size_t digits = 1;
  for (; count >= 10; count /= 10) ++digits;
  return digits;
}
// The length of Counted(count, final), found without making it.
inline std::size_t CountedLength(int count) {
  return kCsi.size() + (count != 1 ? DigitCount(count) : 0) + 1;
}

inline std::string CursorUp(int count) {
  return Counted(count, 'A');
}  // CUU
inline std::string CursorDown(int count) {
  return Counted(count, 'B');
}  // CUD
inline std::string CursorForward(int count) {
  return Counted(count, 'C');
}  // CUF
inline std::string CursorBackward(int count) {
  return Counted(count, 'D');
}  // CUB
inline std::string EraseCharacters(int count) {
  return Counted(count, 'X');
}  // ECH
inline std::string InsertCharacters(int count) {
  return Counted(count, '@');
}  // ICH
inline std::string DeleteCharacters(int count) {
  return Counted(count, 'P');
}  // DCH

// DECSCUSR: the cursor style Ps, 0 (the terminal's default) written too.
inline std::string CursorStyle(int style) {
  return std::string(kCsi) + std::to_string(style) + " q";
}

// xterm's window resize to r rows and c columns.
inline std::string WindowSize(int rows, int columns) {
  return std::string(kCsi) + "8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

// CUP in its shortest form: ESC [ H, ESC [ r H, ESC [ ; c H or ESC [ r ; c H.
inline std::size_t CursorPositionLength(int row, int column) {
  return kCsi.size() + (row != 1 ? DigitCount(row) : 0) +
         (column != 1 ? 1 + DigitCount(column) : 0) + 1;
}
inline void AppendCursorPosition(int row, int column, std::string& out) {
  out += kCsi;
  if (row != 1) out += std::to_string(row);
  if (column != 1) {
    out += ';';
    out += std::to_string(column);
  }
  out += 'H';
}

}  // namespace dornake::sequences
