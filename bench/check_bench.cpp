// ./lab check as a teacher runs it, timed from outside: one submission of
// each program, and a class of thirty submissions of one program, alone
// and with one submission among them that loops for ever. The submissions
// are copies of the reference's own files, so every case is the same and
// the whole check runs; the reference's results are made by a first check,
// untimed, as they are after a program's first check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "program_list.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;

constexpr double kOneTargetSeconds = 3;
constexpr double kClassTargetSeconds = 30;
constexpr double kLoopingClassTargetSeconds = 60;
constexpr int kClassSize = 30;
// rccheck's exit code when a case differs, as the looping submission's do.
constexpr int kDiffers = 1;
// The class is of the program whose check of one submission takes longest
// (BM_check_one): two files of the student's to compile, and seven cases of
// filled polygons.
const std::string kClassProgram = "polyfill";

const std::string kChecker = RASTERCLASS_BIN_DIR "/rccheck";
const fs::path kWork = fs::path(RASTERCLASS_BUILD_DIR) / "bench-check";

// The class's submission that loops for ever: its fill never returns
// from sorting the crossings of its first row, in every case that fills.
const std::string kLoopingFile = "fills.cpp";
const std::string kLoopingFrom = "void SortCrossings() {\n";
const std::string kLoopingTo = "void SortCrossings() {\n  for (;;) {\n  }\n";

// A submission of `program` in `folder`: a copy of each C++ file the
// program's check kit names as the program's own; a looping one has the
// endless loop in its fills.
void write_submission(const std::string& program, const fs::path& folder, bool looping = false) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ifstream kit(fs::path(RASTERCLASS_BUILD_DIR) / "check" / (program + ".kit"));
  for (std::string line; std::getline(kit, line);) {
    if (!line.starts_with("file ") || !line.ends_with(".cpp")) continue;
    const fs::path file = fs::path(RASTERCLASS_SOURCE_DIR) / line.substr(5);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (looping && file.filename() == kLoopingFile) text.replace(text.find(kLoopingFrom), kLoopingFrom.size(), kLoopingTo);
    std::ofstream(folder / file.filename()) << text;
  }
}

// The checker's command for `program` and the submissions' folders, its
// output in `out`.
std::vector<std::string> check_command(const std::string& program, const fs::path& out,
                                       const std::vector<fs::path>& folders) {
  std::vector<std::string> command = {kChecker, "--out", out.string(), program};
  for (const fs::path& folder : folders) command.push_back(folder.string());
  return command;
}

// Times the check of `folders` of `program`, after an untimed first check
// that makes the reference's results; the label gives the mean and the
// worst against the target. The check ends with `status`.
void time_check(benchmark::State& state, const std::string& program, const std::vector<fs::path>& folders,
                double target_seconds, int status = 0) {
  const std::vector<std::string> command = check_command(program, kWork / (program + "-out"), folders);
  std::string error = rc::bench::run_process(command, status);
  if (!error.empty()) return state.SkipWithError(("the check differs or fails: " + error).c_str());
  double total = 0, worst = 0;
  for (auto _ : state) {
    const double seconds = rc::bench::seconds_of([&] {
      if (error.empty()) error = rc::bench::run_process(command, status);
    });
    total += seconds;
    worst = std::max(worst, seconds);
  }
  if (!error.empty()) return state.SkipWithError(error.c_str());
  char label[96];
  std::snprintf(label, sizeof label, "%.2f s mean, %.2f s worst (target %.0f s: %s)", total / state.iterations(), worst,
                target_seconds, worst < target_seconds ? "met" : "missed");
  state.SetLabel(label);
}

// One submission of `program` checked.
void BM_check_one(benchmark::State& state, const std::string& program) {
  const fs::path folder = kWork / (program + "-student");
  write_submission(program, folder);
  time_check(state, program, {folder}, kOneTargetSeconds);
}

// A class of submissions of one program, several checked at a time; with
// `looping`, the one in the middle of the class loops for ever in every
// case that fills, and spends its real-time budget once.
void BM_check_class(benchmark::State& state, bool looping) {
  std::vector<fs::path> folders;
  for (int i = 1; i <= kClassSize; ++i) {
    folders.push_back(kWork / (looping ? "looping-class" : "class") / ("student" + std::to_string(i)));
    write_submission(kClassProgram, folders.back(), looping && i == kClassSize / 2);
  }
  time_check(state, kClassProgram, folders, looping ? kLoopingClassTargetSeconds : kClassTargetSeconds,
             looping ? kDiffers : 0);
}

const bool kChecksRegistered = [] {
  for (const auto& program : rc::listed_programs()) {
    benchmark::RegisterBenchmark(("BM_check_one/" + program.name).c_str(), BM_check_one, program.name)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const bool looping : {false, true}) {
    const std::string name = std::string(looping ? "BM_check_class_with_a_loop/" : "BM_check_class/") + kClassProgram +
                             "/" + std::to_string(kClassSize);
    benchmark::RegisterBenchmark(name.c_str(), BM_check_class, looping)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return true;
}();

}  // namespace
