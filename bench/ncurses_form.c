/* The peer of start-up in C: the same form as bench/ncurses_form.cpp, written with
 * ncurses as a C developer would, compiled as C. It knows no layout of its own: the
 * bench gives the banner and the labels as arguments, each as ROW COLUMN TEXT, then the
 * value column. It reads the eight settings from DORNAKE.CFG, draws the banner, rings
 * the bell, draws the labels with their values in blue on cyan and waits on the first
 * entry, where Enter goes to the next; any other key ends it.
 *   ncurses_form_c ROW COLUMN BANNER (ROW COLUMN LABEL)x8 VALUE-COLUMN */
#include <curses.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SETTINGS 8

static char values[SETTINGS][256];

static void read_settings(void) {
  FILE* file = fopen("DORNAKE.CFG", "rb");
  if (file == NULL) return;
  for (int n = 0; n < SETTINGS; ++n) {
    if (fgets(values[n], sizeof values[n], file) == NULL) break;
    values[n][strcspn(values[n], "\r\n")] = '\0';
  }
  fclose(file);
}

int main(int argc, char** argv) {
  if (argc != 3 + 3 * SETTINGS + 2) return 2;
  read_settings();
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
  mvaddstr(atoi(argv[1]) - 1, atoi(argv[2]) - 1, argv[3]);
  beep();
  int rows[SETTINGS];
  for (int n = 0; n < SETTINGS; ++n) {
    char** label = argv + 4 + 3 * n;
    rows[n] = atoi(label[0]) - 1;
    mvaddstr(rows[n], atoi(label[1]) - 1, label[2]);
    addstr(values[n]);
  }
  const int column = atoi(argv[argc - 1]) - 1;
  for (int n = 0; n < SETTINGS; ++n) {
    move(rows[n], column);
    refresh();
    const int key = getch();
    if (key != '\r' && key != '\n' && key != KEY_ENTER) break;
  }
  endwin();
  return 0;
}
