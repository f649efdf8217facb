// What the call log costs a call while no view reads it and nothing holds
// or steps the program: the state of a run in the window or the page
// between two frames, where a fill makes its hundreds of thousands of
// calls. Every pixel of a page is put with the log on, against the same
// pixels put with it off (the fast path that no watcher slows), by turns.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_support.h"
#include "screen.h"
#include "session/session.h"
#include "support/session_fixture.h"

namespace {

using rc::bench::kHeight;
using rc::bench::kPixels;
using rc::bench::kWidth;

constexpr double kNsPerSecond = 1e9;
constexpr int kColourMask = 0x0F;  // keeps a computed colour a palette index

// Every pixel of the page, a call each.
void put_every_pixel() {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) putpixel(x, y, (x ^ y) & kColourMask);
  }
  benchmark::ClobberMemory();
}

void BM_logged_putpixel(benchmark::State& state) {
  rc::test::HeadlessRun run;
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  if (graphresult() != grOk) return state.SkipWithError("graphics did not start in the headless run");
  double logged = 0, plain = 0;
  for (auto _ : state) {
    run.session().log_calls(true);
    const double seconds = rc::bench::seconds_of(put_every_pixel);
    state.SetIterationTime(seconds);
    logged += seconds;
    run.session().log_calls(false);
    plain += rc::bench::seconds_of(put_every_pixel);
  }
  const double calls = static_cast<double>(state.iterations()) * kPixels;
  const double logged_ns = logged / calls * kNsPerSecond, plain_ns = plain / calls * kNsPerSecond;
  state.counters["ns_per_call"] = logged_ns;
  state.counters["ns_unlogged"] = plain_ns;
  char label[96];
  std::snprintf(label, sizeof label, "%.1f ns a call logged, %.1f ns unlogged", logged_ns, plain_ns);
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_logged_putpixel)->Unit(benchmark::kMillisecond)->UseManualTime();
