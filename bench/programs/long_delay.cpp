// A bench program: sits in one long delay with its window up, so the
// window bench can see what a program costs the processor while it waits
// out a delay; then waits for a key.
#include "console.h"
#include "screen.h"

// Long enough for the bench to settle and measure two seconds inside it.
constexpr unsigned kLongDelayMs = 5000;

void program_main() {
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  delay(kLongDelayMs);
  getch();
  closegraph();
}
