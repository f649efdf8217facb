// The program's clock against real time: a thousand delay(1) on the
// terminal back-end, whose clock is the real steady clock, should take one
// second, since each delay ends at a deadline counted from the one before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "backends/backend.h"
#include "console.h"
#include "session.h"

namespace {

constexpr int kDelays = 1000;
constexpr unsigned kDelayMs = 1;
constexpr double kMsPerSecond = 1000;
constexpr double kExpectedSeconds = kDelays * kDelayMs / kMsPerSecond;
constexpr double kTargetErrorPercent = 0.5;
constexpr double kPercent = 100;  // a fraction times this is per cent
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
  rc::Session session(options, std::move(backend));
  rc::set_session(&session);
  // The chain of deadlines starts at the end of a delay, as it does in a
  // program between its delays, not at the making of the back-end.
  delay(kDelayMs);
  double worst_percent = 0;
  double total_seconds = 0;
  for (auto _ : state) {
    const double seconds = rc::bench::seconds_of([] {
      for (int i = 0; i < kDelays; ++i) delay(kDelayMs);
    });
    state.SetIterationTime(seconds);
    total_seconds += seconds;
    const double percent = kPercent * (seconds - kExpectedSeconds) / kExpectedSeconds;
    if (std::abs(percent) > std::abs(worst_percent)) worst_percent = percent;
  }
  rc::set_session(nullptr);

  // the counter is the plain fraction, for machine reading; the label says it in per cent
  const double mean_error = (total_seconds / static_cast<double>(state.iterations()) - kExpectedSeconds) / kExpectedSeconds;
  state.counters["rel_error"] = mean_error;
  const double mean_percent = kPercent * mean_error;
  char label[112];
  std::snprintf(label, sizeof label, "error %+.3f %% mean, %+.3f %% worst (target within %.1f %%: %s)", mean_percent,
                worst_percent, kTargetErrorPercent, std::abs(worst_percent) <= kTargetErrorPercent ? "met" : "missed");
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_delay_1000x1ms)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
