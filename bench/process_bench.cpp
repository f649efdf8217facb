// Whole headless runs as processes: rasterfill against a plain program that
// draws the same screens into a byte array, so start-up, the options, the
// program's thread and the exit all count; and every program's demo.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "bench_support.h"
#include "run_process.h"
#include "program_list.h"

namespace {

constexpr double kTargetRatio = 4;

const std::vector<std::string> kRasterfill = {RASTERCLASS_BIN_DIR "/rasterfill", "--headless", "--keys", "xxx"};
const std::vector<std::string> kRasterfillPlain = {RASTERCLASS_BIN_DIR "/rasterfill_plain"};

// Keeps the first failure of a series of runs.
void note_failure(std::string& first, const std::string& failure) {
  if (first.empty()) first = failure;
}

// The plain program's runs alone, for its wall time; a run that fails
// stops the benchmark with its reason.
void BM_plain_rasterfill_process(benchmark::State& state) {
  std::string error = rc::bench::run_process(kRasterfillPlain);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  for (auto _ : state) note_failure(error, rc::bench::run_process(kRasterfillPlain));
  if (!error.empty()) state.SkipWithError(error.c_str());
}

// rasterfill's runs, each followed by a run of the plain program. A first
// run of each, untimed, checks that both work and brings them into the
// page cache.
void BM_rasterfill_process(benchmark::State& state) {
  std::string error = rc::bench::run_process(kRasterfill);
  if (error.empty()) error = rc::bench::run_process(kRasterfillPlain);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  rc::bench::time_against_plain(
      state, kTargetRatio, [&] { note_failure(error, rc::bench::run_process(kRasterfill)); },
      [&] { note_failure(error, rc::bench::run_process(kRasterfillPlain)); });
  if (!error.empty()) state.SkipWithError(error.c_str());
}

// Every program through its demo script, headless: the whole run's wall
// time, start-up to exit, with the program's own delays passing at once.
void BM_demo_run(benchmark::State& state, const rc::Program& program) {
  std::vector<std::string> command = program.demo_arguments();
  command.insert(command.begin(), RASTERCLASS_BIN_DIR "/" + program.name);
  std::string error = rc::bench::run_process(command);
  if (!error.empty()) return state.SkipWithError(error.c_str());
  for (auto _ : state) note_failure(error, rc::bench::run_process(command));
  if (!error.empty()) state.SkipWithError(error.c_str());
}

const bool kDemosRegistered = [] {
  for (const auto& program : rc::listed_programs())
    benchmark::RegisterBenchmark(("BM_demo_run/" + program.name).c_str(), BM_demo_run, program)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  return true;
}();

}  // namespace

BENCHMARK(BM_plain_rasterfill_process)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_rasterfill_process)->Unit(benchmark::kMillisecond)->UseManualTime();
