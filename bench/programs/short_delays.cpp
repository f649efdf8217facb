// A bench program: times a thousand delay(1) in a window run by the real
// clock and writes how many milliseconds they took to standard error, one
// number on a line; then waits for a key, so the window bench closes it.
#include <chrono>
#include <cstdio>

#include "console.h"
#include "delay_run.h"
#include "screen.h"

void program_main() {
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  // The chain of deadlines starts at the end of a delay, as it does in a
  // program between its delays, not at the start of the run.
  delay(rc::bench::kDelayMs);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rc::bench::kDelays; ++i) delay(rc::bench::kDelayMs);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.3f\n", took.count());
  getch();
  closegraph();
}
