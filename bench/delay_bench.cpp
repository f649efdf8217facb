// The program's clock against real time: a thousand delay(1) on the
// terminal back-end, whose clock is the real steady clock, should take one
// second, since each delay ends at a deadline counted from the one before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "delay_run.h"
#include "backends/factory.h"
#include "console.h"
#include "session/session.h"

namespace {

using rc::bench::kDelayMs;
using rc::bench::kDelays;

constexpr int kRuns = 3;  // seconds of waiting: enough to see the spread, short enough to wait for

// Standard input replaced, for the life of the object, by an empty pipe
// that stays open, so that only the clock is measured whatever the runner's
// input is: a terminal would be switched to raw mode, and an input that
// has ended makes the terminal back-end's wait spin, never returning, once
// a delay's deadline has already passed on entry.
class QuietInput {
 public:
  QuietInput() : saved_(dup(STDIN_FILENO)) {
    ok_ = saved_ >= 0 && pipe(pipe_) == 0 && dup2(pipe_[0], STDIN_FILENO) >= 0;
  }
  ~QuietInput() {
    if (saved_ < 0) return;
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    for (int end : pipe_) {
      if (end >= 0) close(end);
    }
  }
  bool ok() const { return ok_; }

 private:
  int saved_;
  int pipe_[2] = {-1, -1};
  bool ok_ = false;
};

// Times runs of a thousand delay(1) in a session on the real clock and
// reports how far each run is from one second.
void BM_delay_1000x1ms(benchmark::State& state) {
  QuietInput input;
  if (!input.ok()) return state.SkipWithError("cannot put an empty pipe on standard input");
  rc::Options options;
  options.program = "bench";
  options.backend = "terminal";
  std::string error;
  auto backend = rc::make_backend(options.backend, options, &error);
  if (!backend) return state.SkipWithError(error.c_str());
  rc::Session session(options, backend->device());
  rc::set_session(&session);
  // The chain of deadlines starts at the end of a delay, as it does in a
  // program between its delays, not at the making of the back-end.
  delay(kDelayMs);
  rc::bench::ErrorTally tally(rc::bench::kExpectedSeconds, rc::bench::kTargetErrorPercent);
  for (auto _ : state) {
    const double seconds = rc::bench::seconds_of([] {
      for (int i = 0; i < kDelays; ++i) delay(kDelayMs);
    });
    state.SetIterationTime(seconds);
    tally.add(seconds);
  }
  rc::set_session(nullptr);
  tally.report(state);
}

// The baseline the deadlines are there to beat: a thousand sleeps of 1 ms,
// each counted from its own start, so every wake-up's lateness adds up.
void BM_plain_sleep_1000x1ms(benchmark::State& state) {
  const useconds_t kMicrosecondsPerMs = 1000;
  rc::bench::ErrorTally tally(rc::bench::kExpectedSeconds, rc::bench::ErrorTally::kBaseline);
  for (auto _ : state) {
    const double seconds = rc::bench::seconds_of([&] {
      for (int i = 0; i < kDelays; ++i) usleep(kDelayMs * kMicrosecondsPerMs);
    });
    state.SetIterationTime(seconds);
    tally.add(seconds);
  }
  tally.report(state);
}

}  // namespace

BENCHMARK(BM_plain_sleep_1000x1ms)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delay_1000x1ms)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
