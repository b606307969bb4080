/* The floor of start-up: a C program that does nothing but write the bytes of the
 * form's first frame, as dornake-setup sent them, to its terminal, then waits until the
 * terminal goes away. No configuration read and no rendering; the terminal is only made
 * raw, as the program makes it, so that the frame's bytes mean the same (no CR added
 * before a line feed) and the answers to its queries are not echoed.
 *   frame_floor FRAME-FILE */
#define _DEFAULT_SOURCE /* cfmakeraw */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char frame[1 << 16];
  if (argc != 2) return 2;
  const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  const ssize_t length = read(file, frame, sizeof frame);
  close(file);
  if (length <= 0) return 1;
  struct termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) == 0) {
    cfmakeraw(&settings);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
  }
  if (write(STDOUT_FILENO, frame, (size_t)length) != length) return 1;
  char answer[256];
  while (read(STDIN_FILENO, answer, sizeof answer) > 0) {
  }
  return 0;
}
