// The peer of start-up: the same form written with ncurses as a developer would, for
// the bench to time against. It reads the eight settings from DORNAKE.CFG, draws the
// banner, rings the bell, draws the labels with their values in blue on cyan and waits
// on the first entry, where it takes the same editing keys: characters typed over or
// inserted (Ins), Left, Right, Home, End, Backspace, Del, Esc to restore, Enter for the
// next entry, Up rings the bell. Only constants of the program's headers are used, so
// that nothing of libstdc++ is linked: ncurses and libc alone, as a C program would be.
#include <curses.h>

#include <cstdio>
#include <cstring>

#include "setup/flow/setup_form.h"

namespace {

constexpr int kWidth = 80 - dornake::ValueColumn + 1;  // the rest of the row
constexpr int kEsc = 27;

struct Entry {
  char text[256];
  int length;
};

Entry entries[dornake::kSettingCount];

void ReadSettings() {
  std::FILE* file = std::fopen("DORNAKE.CFG", "rb");
  if (file == nullptr) return;
  for (Entry& entry : entries) {
    if (std::fgets(entry.text, sizeof entry.text, file) == nullptr) break;
    entry.length = static_cast<int>(std::strcspn(entry.text, "\r\n"));
    entry.text[entry.length] = '\0';
  }
  std::fclose(file);
}

void Show(int n, const Entry& entry, int cursor) {
  const int row = dornake::SettingRow(n) - 1;
  mvaddnstr(row, dornake::ValueColumn - 1, entry.text, kWidth);
  clrtoeol();
  move(row, dornake::ValueColumn - 1 + cursor);
}

// Edits setting n until Enter; Esc brings back what it was.
void Edit(int n) {
  Entry& entry = entries[n - 1];
  const Entry before = entry;
  int cursor = 0;
  bool insert = false;
  for (;;) {
    Show(n, entry, cursor);
    refresh();
    const int key = getch();
    if (key == '\r' || key == '\n' || key == KEY_ENTER || key == ERR) return;
    switch (key) {
      case KEY_LEFT:
        cursor -= cursor > 0;
        break;
      case KEY_RIGHT:
        cursor += cursor < entry.length;
        break;
      case KEY_HOME:
        cursor = 0;
        break;
      case KEY_END:
        cursor = entry.length;
        break;
      case KEY_IC:
        insert = !insert;
        curs_set(insert ? 2 : 1);
        break;
      case kEsc:
        entry = before;
        cursor = 0;
        break;
      case KEY_BACKSPACE:
      case 127:
      case '\b':
        if (cursor == 0) break;
        --cursor;
        [[fallthrough]];
      case KEY_DC:
        if (cursor == entry.length) break;
        std::memmove(entry.text + cursor, entry.text + cursor + 1,
                     static_cast<std::size_t>(entry.length - cursor));
        --entry.length;
        break;
      default:
        if (key < ' ' || key > '~') {
          beep();
          break;
        }
        if (insert || cursor == entry.length) {
          if (entry.length + 1 >= kWidth) break;
          std::memmove(entry.text + cursor + 1, entry.text + cursor,
                       static_cast<std::size_t>(entry.length - cursor + 1));
          ++entry.length;
        }
        entry.text[cursor++] = static_cast<char>(key);
    }
  }
}

}  // namespace

int main() {
  ReadSettings();
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  init_pair(1, COLOR_BLUE, COLOR_CYAN);
  bkgdset(COLOR_PAIR(1) | ' ');
  erase();
  mvaddnstr(dornake::BannerRow - 1, dornake::BannerColumn - 1, dornake::Banner.data(),
            static_cast<int>(dornake::Banner.size()));
  beep();
  for (int n = 1; n <= dornake::kSettingCount; ++n) {
    const dornake::SettingLabel& label = dornake::Labels[n - 1];
    mvaddnstr(dornake::SettingRow(n) - 1, label.column - 1, label.text.data(),
              static_cast<int>(label.text.size()));
    addstr(entries[n - 1].text);
  }
  for (int n = 1; n <= dornake::kSettingCount; ++n) Edit(n);
  endwin();
  return 0;
}
