// The history of the pictures shown, kept by whole headless runs of real
// programs in-process: how much memory it takes, and how long showing one
// picture takes when a student steps back or forward to it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "bench_support.h"
#include "console.h"
#include "history.h"
#include "options.h"
#include "program_list.h"
#include "raster.h"
#include "session/session.h"

// clipburst's entry, compiled under this name (bench/CMakeLists.txt), since
// rasterfill's, linked here with its routines, is program_main.
void clipburst_main();

namespace {

constexpr double kTargetMb = 32;
constexpr double kTargetStepMs = 16;
constexpr double kMsPerSecond = 1000;
constexpr long kSeed = 1;  // clipburst's random segments, the same every run

// Keeps the console's echo on standard output out of the benchmark's table
// for the life of the object.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A run that has ended: its back-end, and its session over the back-end's device.
struct FinishedRun {
  std::unique_ptr<rc::Backend> backend;
  std::unique_ptr<rc::Session> session;
};

// Runs the program through its demo script, headless and in-process,
// keeping its history under `history_mb` unless `keep` is false; gives the
// ended run, or null with a reason when it did not end with 0.
std::unique_ptr<FinishedRun> finished_run(const std::string& name, rc::ProgramEntry entry, std::string& error,
                                          bool keep = true, long history_mb = rc::kDefaultHistoryMb) {
  const auto listed = std::find_if(rc::listed_programs().begin(), rc::listed_programs().end(),
                                   [&](const rc::Program& p) { return p.name == name; });
  rc::Options options;
  options.program = name;
  options.backend = "headless";
  options.keys = "@" + listed->demo;
  options.seed = kSeed;
  options.history = keep;
  options.history_mb = history_mb;
  auto run = std::make_unique<FinishedRun>();
  run->backend = rc::make_headless_backend(options);
  run->session = std::make_unique<rc::Session>(options, run->backend->device());
  rc::set_session(run->session.get());
  int exit_code;
  {
    QuietStdout quiet;
    exit_code = run->backend->run(*run->session, entry);
  }
  rc::set_session(nullptr);
  if (exit_code == 0) return run;
  error = name + " ended with " + std::to_string(exit_code);
  return nullptr;
}

// The pictures of rasterfill's seed fills alone, one pixel each: those
// shown at a delay of 1 ms (the triangle's rows wait 10 ms, and the
// figure's fills do not wait), kept in a history of their own.
std::unique_ptr<rc::History> seed_fill_pictures(const rc::History& run) {
  auto history = std::make_unique<rc::History>(run.cap_bytes());
  for (size_t p = run.first(); p < run.end(); ++p) {
    rc::HistoryMoment moment = run.at(p);
    if (moment.call == "delay 1") history->push(moment.picture, moment.time, moment.call, moment.site);
  }
  return history;
}

// Steps through the whole history, back from its newest picture to its
// oldest and forward again, timing each picture shown; reports the memory
// against `target_mb` and the worst and mean step against theirs. A
// step's time is its best over the passes, so that a pass the machine
// interrupted does not stand for what showing the picture takes.
void step_through(benchmark::State& state, const rc::History& history, double target_mb = kTargetMb) {
  if (history.size() < 2) return state.SkipWithError("the history holds no step to take");
  // the positions kept, which thinning leaves with gaps between them
  std::vector<size_t> kept;
  for (size_t p = history.first(); p < history.end(); p = history.after(p)) kept.push_back(p);
  std::vector<size_t> steps(kept.rbegin() + 1, kept.rend());
  steps.insert(steps.end(), kept.begin() + 1, kept.end());
  std::vector<double> best(steps.size(), std::numeric_limits<double>::infinity());
  for (auto _ : state) {
    double pass = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      const double seconds = rc::bench::seconds_of([&] { benchmark::DoNotOptimize(history.at(steps[i])); });
      best[i] = std::min(best[i], seconds);
      pass += seconds;
    }
    state.SetIterationTime(pass);
  }
  const double worst = *std::max_element(best.begin(), best.end());
  double total = 0;
  for (double seconds : best) total += seconds;
  const double mb = static_cast<double>(history.memory_bytes()) / rc::kBytesPerMb;
  state.counters["pictures"] = static_cast<double>(history.size());
  state.counters["bytes"] = static_cast<double>(history.memory_bytes());
  state.counters["worst_step_ms"] = worst * kMsPerSecond;
  state.counters["mean_step_ms"] = total / best.size() * kMsPerSecond;
  char label[160];
  std::snprintf(label, sizeof label, "%.2f MB (target under %.0f: %s), worst step %.3f ms (target under %.0f: %s)", mb,
                target_mb, mb < target_mb ? "met" : "missed", worst * kMsPerSecond, kTargetStepMs,
                worst * kMsPerSecond < kTargetStepMs ? "met" : "missed");
  state.SetLabel(label);
}

void BM_history_rasterfill_seed_fills(benchmark::State& state) {
  std::string error;
  const auto run = finished_run("rasterfill", program_main, error);
  if (!run) return state.SkipWithError(error.c_str());
  std::unique_ptr<rc::History> pictures;
  run->session->watchers().read_history([&](const rc::History& history) { pictures = seed_fill_pictures(history); });
  step_through(state, *pictures);
}

// The history as the run kept it, from its first picture to the last.
void BM_history_clipburst(benchmark::State& state) {
  std::string error;
  const auto run = finished_run("clipburst", clipburst_main, error);
  if (!run) return state.SkipWithError(error.c_str());
  run->session->watchers().read_history([&](const rc::History& history) {
    if (history.first() != 0) return state.SkipWithError("clipburst's history lost its first pictures");
    step_through(state, history);
  });
}

// rasterfill's whole run under a cap of 1 MB, which its figure screen
// nearly fills alone: the older pictures thinned, the history as kept.
void BM_history_rasterfill_1mb(benchmark::State& state) {
  constexpr long kCapMb = 1;
  std::string error;
  const auto run = finished_run("rasterfill", program_main, error, true, kCapMb);
  if (!run) return state.SkipWithError(error.c_str());
  run->session->watchers().read_history([&](const rc::History& history) {
    step_through(state, history, kCapMb);
    state.counters["first_ms"] = history.first_time();
  });
}

// The worst kind of history: every picture unlike the last in every pixel
// (noise), so that every change is a whole picture's bytes and the cap,
// past a couple of hundred pictures, lets the oldest go: its memory is held
// to the default cap.
void BM_history_whole_changes(benchmark::State& state) {
  constexpr int kPictures = 300;
  rc::History history(rc::kDefaultHistoryMb * rc::kBytesPerMb);
  rc::IndexedImage picture{rc::bench::kWidth, rc::bench::kHeight, std::vector<uint8_t>(rc::bench::kPixels),
                           std::vector<rc::Rgb>(rc::kStandardPalette.begin(), rc::kStandardPalette.end())};
  uint32_t state_of_noise = 1;
  for (int n = 0; n < kPictures; ++n) {
    for (uint8_t& pixel : picture.pixels) {
      // a linear congruential step; its top four bits are the colour
      state_of_noise = state_of_noise * 1664525u + 1013904223u;
      pixel = static_cast<uint8_t>(state_of_noise >> 28);
    }
    history.push(picture, n, "putpixel 0 0 0", "");
  }
  step_through(state, history, rc::kDefaultHistoryMb);
}

// What keeping the history costs a run: rasterfill's demo in-process, with
// the history and without by turns; the time is the run with it.
void BM_history_keeping_cost(benchmark::State& state) {
  std::string error;
  double with = 0, without = 0;
  for (auto _ : state) {
    const double seconds = rc::bench::seconds_of([&] { finished_run("rasterfill", program_main, error); });
    state.SetIterationTime(seconds);
    with += seconds;
    without += rc::bench::seconds_of([&] { finished_run("rasterfill", program_main, error, false); });
  }
  if (!error.empty()) return state.SkipWithError(error.c_str());
  state.counters["vs_without"] = with / without;
  char label[96];
  std::snprintf(label, sizeof label, "%.2fx the run without it (%.1f ms against %.1f ms)", with / without,
                with / state.iterations() * kMsPerSecond, without / state.iterations() * kMsPerSecond);
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_history_whole_changes)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_history_keeping_cost)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_history_rasterfill_seed_fills)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_history_clipburst)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_history_rasterfill_1mb)->Unit(benchmark::kMillisecond)->UseManualTime();
