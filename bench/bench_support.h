// What the benchmarks share: the size of the plain page they compare with,
// and the timing of a platform pass against the same pass on that page.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace rc::bench {

// The high mode's page, and so the plain array each baseline draws into.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;

constexpr double kPercent = 100;  // a fraction times this is per cent

// The wall time of one call of `work`, in seconds.
template <class Work>
double seconds_of(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shows a measured ratio against its target in the benchmark's row: the
// counter for machine reading, the label for the eye.
inline void report_ratio(benchmark::State& state, double ratio, double target) {
  state.counters["vs_plain"] = ratio;
  char label[96];
  std::snprintf(label, sizeof label, "%.2fx plain (target %.1fx: %s)", ratio, target,
                ratio <= target ? "met" : "missed");
  state.SetLabel(label);
}

// Timed runs against the time each should take, shown in the benchmark's
// row: the counter rel_error is the mean relative error as a plain
// fraction, for machine reading; the label gives the mean and the worst
// error in per cent and whether the worst is within the target (a
// baseline, with a negative target, has none).
class ErrorTally {
 public:
  static constexpr double kBaseline = -1;  // a target_percent for runs measured only to compare with

  ErrorTally(double expected_seconds, double target_percent)
      : expected_seconds_(expected_seconds), target_percent_(target_percent) {}

  // Counts one run that took `seconds`.
  void add(double seconds) {
    total_seconds_ += seconds;
    ++runs_;
    const double percent = kPercent * (seconds - expected_seconds_) / expected_seconds_;
    if (std::abs(percent) > std::abs(worst_percent_)) worst_percent_ = percent;
  }

  // Writes the counter and the label; nothing when no run was counted.
  void report(benchmark::State& state) const {
    if (runs_ == 0) return;
    const double mean_error = (total_seconds_ / runs_ - expected_seconds_) / expected_seconds_;
    state.counters["rel_error"] = mean_error;
    char label[112];
    if (target_percent_ < 0) {
      std::snprintf(label, sizeof label, "error %+.3f %% mean, %+.3f %% worst (the baseline)", kPercent * mean_error,
                    worst_percent_);
    } else {
      std::snprintf(label, sizeof label, "error %+.3f %% mean, %+.3f %% worst (target within %.1f %%: %s)",
                    kPercent * mean_error, worst_percent_, target_percent_,
                    std::abs(worst_percent_) <= target_percent_ ? "met" : "missed");
    }
    state.SetLabel(label);
  }

 private:
  const double expected_seconds_;
  const double target_percent_;
  double total_seconds_ = 0;
  double worst_percent_ = 0;
  int runs_ = 0;
};

// Runs the platform pass and the plain pass by turns, so both see the same
// clock speed and caches; the platform's time is the iteration time (the
// benchmark must use manual time) and the ratio of the two totals is reported.
// `prepare`, untimed, runs before each pair, to set up what the passes use up.
template <class Platform, class Plain, class Prepare>
void time_against_plain(benchmark::State& state, double target, Platform&& platform, Plain&& plain,
                        Prepare&& prepare) {
  double platform_seconds = 0;
  double plain_seconds = 0;
  for (auto _ : state) {
    prepare();
    const double seconds = seconds_of(platform);
    state.SetIterationTime(seconds);
    platform_seconds += seconds;
    plain_seconds += seconds_of(plain);
  }
  report_ratio(state, platform_seconds / plain_seconds, target);
}

template <class Platform, class Plain>
void time_against_plain(benchmark::State& state, double target, Platform&& platform, Plain&& plain) {
  time_against_plain(state, target, platform, plain, [] {});
}

}  // namespace rc::bench
