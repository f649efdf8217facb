// What the call log costs a call while no view reads it and nothing holds
// or steps the program: the state of a run in the window or the page
// between two frames, where a fill makes its hundreds of thousands of
// calls. The run is on the teaching controls, the window's and the page's
// device, whose clock is real. Every pixel of a page is put with the log
// on, against the same pixels put with it off (the fast path that no
// watcher slows), by turns.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

#include "backends/controls.h"
#include "bench_support.h"
#include "options.h"
#include "screen.h"
#include "session/session.h"

namespace {

// The teaching controls sleeping on their condition, as the window's do.
class Controls final : public rc::TeachingControls {
 public:
  Controls() : TeachingControls(1) {}
  void key_dropped() override {}

 private:
  void sleep(std::unique_lock<std::mutex>& lock, std::optional<RealClock::time_point> until) override {
    if (until) changed_.wait_until(lock, *until);
    else changed_.wait(lock);
  }
};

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
  Controls controls;
  rc::Options options;
  options.program = "bench";
  rc::Session session(options, controls);
  rc::set_session(&session);
  controls.start();
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  if (graphresult() != grOk) {
    rc::set_session(nullptr);
    return state.SkipWithError("graphics did not start");
  }
  double logged = 0, plain = 0;
  for (auto _ : state) {
    session.log_calls(true);
    const double seconds = rc::bench::seconds_of(put_every_pixel);
    state.SetIterationTime(seconds);
    logged += seconds;
    session.log_calls(false);
    plain += rc::bench::seconds_of(put_every_pixel);
  }
  const double calls = static_cast<double>(state.iterations()) * kPixels;
  const double logged_ns = logged / calls * kNsPerSecond, plain_ns = plain / calls * kNsPerSecond;
  state.counters["ns_per_call"] = logged_ns;
  state.counters["ns_unlogged"] = plain_ns;
  char label[96];
  std::snprintf(label, sizeof label, "%.1f ns a call logged, %.1f ns unlogged", logged_ns, plain_ns);
  state.SetLabel(label);
  rc::set_session(nullptr);
}

}  // namespace

BENCHMARK(BM_logged_putpixel)->Unit(benchmark::kMillisecond)->UseManualTime();
