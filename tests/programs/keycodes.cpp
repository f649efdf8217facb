// A test program: takes key codes with getch until it gets 'q', so the
// trace shows exactly what each real key press delivered.
#include "console.h"
#include "screen.h"

void program_main() {
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  outtextxy(8, 8, "keycodes: q ends");
  while (getch() != 'q') {
  }
  closegraph();
}
