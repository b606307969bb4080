#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness/pty_session.h"
#include "e2e/harness/screen_snapshot.h"
#include "e2e/testing/setup_run.h"
#include "testing/temp_directory.h"

namespace dornake::bench {

// Where the programs measured are.
struct Programs {
  std::string setup;         // dornake-setup
  std::string work_bench;    // the in-process bench, run under callgrind
  std::string ncurses_form;  // the same form written with ncurses (bench/ncurses_form)
  std::string ncurses_form_c;  // the same with ncurses in C (bench/ncurses_form_c)
  std::string frame_floor;   // a C program that only writes the frame (bench/frame_floor)
  std::string dialog;        // empty: not installed
  std::string valgrind;      // empty: not installed
  std::string strace;        // empty: not installed
};

// The bytes an xterm sends for the keys used.
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kCtrlT = "\x14";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kEnter = "\r";

// The program on an 80x25 xterm-256color in `folder`, which holds the eight fixture
// settings in DORNAKE.CFG.
e2e::SessionOptions SetupOptions(const Programs& programs, const testing::TempDirectory& folder);

// The form drawn with the fixture settings, the first entry line waiting for a key.
e2e::Condition FormDrawn();

// The entry line of the setting on `row` shows `text` from column 43 (on as many rows as
// it takes) and waits with its cursor on index `cursor`, in the shape of insert mode or
// of overwrite mode.
e2e::Condition EntryShows(int row, const std::string& text, int cursor, bool insert);

// `dialog --form` with the same eight fields, prefilled with the fixture settings.
e2e::SessionOptions DialogOptions(const Programs& programs, const testing::TempDirectory& folder);
// Its form complete: the eight values and both buttons shown.
e2e::Condition DialogDrawn();

// bench/ncurses_form on the same terminal in `folder`, with the same DORNAKE.CFG; its
// form drawn is FormDrawn() too.
e2e::SessionOptions NcursesFormOptions(const Programs& programs,
                                       const testing::TempDirectory& folder);
// bench/frame_floor writing the bytes of the file `frame` on the same terminal.
e2e::SessionOptions FrameFloorOptions(const Programs& programs,
                                      const testing::TempDirectory& folder,
                                      const std::string& frame);

}  // namespace dornake::bench
