// The baseline of the idle benchmark: an ncurses program that shows a word
// and blocks in getch until a key comes.
#include <ncursesw/curses.h>

int main() {
  ::initscr();
  ::cbreak();
  ::noecho();
  mvaddstr(0, 0, "bereit");
  ::refresh();
  ::getch();
  ::endwin();
  return 0;
}
