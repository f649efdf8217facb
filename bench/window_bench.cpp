// The window back-end measured from outside, as a user meets it: real
// programs run with --backend window on a private virtual X display. What
// a waiting program costs the processor (waiting for a key, and inside a
// long delay), how exactly a thousand delay(1) keep time in a window run,
// how long a program takes to put its window up, how fast its clock runs
// by the wall at the speed asked, with the source panel and without it,
// and how many frames a second a recording of the window keeps.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bench_support.h"
#include "delay_run.h"
#include "options.h"
#include "program_list.h"
#include "program.h"
#include "support/gif.h"
#include "support/programs.h"
#include "support/trace.h"
#include "support/xdisplay.h"

namespace {

using rc::bench::kPercent;
using rc::test::Milliseconds;
using rc::test::RunningProgram;
using rc::test::VirtualDisplay;
using rc::test::WindowId;
using Clock = std::chrono::steady_clock;

// How long a program may take to put its window up, reach the call waited
// for, or end once closed: the window tests' bound of a hang.
constexpr Milliseconds kTimeout = rc::test::kHangTimeout;
// Once the program waits, its window thread may still present the last
// frame; the measuring starts after this, so only the waiting is counted.
constexpr Milliseconds kSettle{200};
// The stretch of wall time over which the processor time is read.
constexpr Milliseconds kMeasured{2000};
// How often the trace, the program's output or the window tree is looked at.
constexpr Milliseconds kTracePoll{20};
constexpr Milliseconds kWindowPoll{1};
constexpr double kTargetCpuPercent = 1;
constexpr int kDelayRuns = 3;  // of about a second each, as in the in-process delay benchmark
constexpr int kStartRuns = 5;  // enough to see the spread of start-up times
constexpr int kSpeedRuns = 3;  // of a second or less each

// The options of every run: the run's own, the window as the window tests
// start it (at scale 1, the source panel only when asked), and when asked
// a trace.
std::vector<std::string> window_options(const std::string& trace, const std::vector<std::string>& own = {}) {
  std::vector<std::string> args = rc::test::window_run_args(own);
  if (!trace.empty()) args.insert(args.end(), {"--trace", trace});
  return args;
}

// Whether the trace has a line for a call of this name. The trace is put
// out at every wait, so a call before a wait shows once the wait begins.
bool trace_has_call(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long ms;
    std::string call;
    if (words >> ms >> call && call == name) return true;
  }
  return false;
}

// Waits until `done` holds, looking every `interval`; false when the time is up.
template <class Condition>
bool wait_until(Condition&& done, Milliseconds interval) {
  const auto deadline = Clock::now() + kTimeout;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

// The processor time a process has used so far, user and system over all
// its threads, in seconds; nothing when /proc cannot tell.
std::optional<double> cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // the command name, in parentheses, may hold spaces; the fields after it
  // are state and ten more, then utime and stime in clock ticks
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  constexpr int kFieldsBeforeTimes = 11;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string skipped;
  for (int i = 0; i < kFieldsBeforeTimes; ++i) fields >> skipped;
  unsigned long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A fresh folder for one benchmark's traces, removed with the object.
class Scratch {
 public:
  explicit Scratch(const std::string& name) : folder_(rc::test::fresh_folder("bench-" + name)) {}
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The path of a file in the folder, with an earlier run's file of that
  // name removed, so that a wait on the file sees only the coming run.
  std::string file(const std::string& name) const {
    const std::string path = folder_ + "/" + name;
    std::filesystem::remove(path);
    return path;
  }

 private:
  std::string folder_;
};

// A program started on the display with these options, to be ended by
// closing its window.
class WindowRun {
 public:
  WindowRun(const VirtualDisplay& display, const std::string& title, const std::vector<std::string>& args)
      : display_(display), title_(title), program_(title, args, display.name()) {}

  RunningProgram& program() { return program_; }

  // Finds the program's window, asks it to close as its close button
  // would, and waits for the program to end as a closed program does; an
  // error otherwise. Call it once the program runs: while the back-end sets
  // up its renderer, the first window it maps may be replaced by another of
  // the same title, and a close sent to that first one is lost.
  std::string close() {
    const std::optional<WindowId> window = rc::test::find_window(display_, title_, kTimeout);
    if (!window) return "no window titled " + title_ + ": " + program_.err();
    rc::test::close_window(display_, *window);
    const std::optional<int> code = program_.wait(kTimeout);
    if (code == rc::kExitInterrupted) return "";
    return "the closed program " + (code ? "ended with " + std::to_string(*code) : std::string("did not end")) +
           ": " + program_.err();
  }

 private:
  const VirtualDisplay& display_;
  const std::string title_;
  RunningProgram program_;
};

// Runs the benchmark's iterations while `one_run` gives no error; the
// first error ends them and marks the row.
template <class OneRun>
void run_iterations(benchmark::State& state, OneRun&& one_run) {
  for (auto _ : state) {
    const std::string error = one_run();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}

// What a waiting program costs the processor: `program` is started, and
// once its trace shows `waiting_call` (the last call before the wait) and
// the window has settled, its processor time is read over two seconds of
// wall time. The counter cpu_percent is of one core; the label says it
// against the target.
void measure_idle_cpu(benchmark::State& state, const std::string& program, const std::string& waiting_call) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  Scratch scratch("idle-" + program);
  double cpu_total = 0, wall_total = 0;
  run_iterations(state, [&]() -> std::string {
    const std::string trace = scratch.file("trace.txt");
    WindowRun run(display, program, window_options(trace));
    if (!wait_until([&] { return trace_has_call(trace, waiting_call); }, kTracePoll))
      return program + " never called " + waiting_call + ": " + run.program().err();
    std::this_thread::sleep_for(kSettle);
    const auto cpu_before = cpu_seconds(run.program().pid());
    const auto wall_before = Clock::now();
    std::this_thread::sleep_for(kMeasured);
    const auto cpu_after = cpu_seconds(run.program().pid());
    const double wall = std::chrono::duration<double>(Clock::now() - wall_before).count();
    if (!cpu_before || !cpu_after) return "cannot read the processor time of " + program + " from /proc";
    // a program that stopped waiting within the stretch would not be idle
    if (run.program().wait(Milliseconds{0})) return program + " ended while it was measured: " + run.program().err();
    state.SetIterationTime(wall);
    cpu_total += *cpu_after - *cpu_before;
    wall_total += wall;
    return run.close();
  });
  if (wall_total == 0) return;
  const double percent = kPercent * cpu_total / wall_total;
  state.counters["cpu_percent"] = percent;
  // /proc counts in clock ticks, so the reading moves in steps of one tick
  const double tick_percent =
      kPercent / static_cast<double>(sysconf(_SC_CLK_TCK)) / std::chrono::duration<double>(kMeasured).count();
  char label[112];
  std::snprintf(label, sizeof label, "%.2f %% of one core (target below %.0f %%: %s; one clock tick is %.2f %%)",
                percent, kTargetCpuPercent, percent < kTargetCpuPercent ? "met" : "missed", tick_percent);
  state.SetLabel(label);
}

// keycodes, a test program, waits for keys right after drawing its one line of text.
void BM_window_idle_getch(benchmark::State& state) { measure_idle_cpu(state, "keycodes", "outtextxy"); }

// long_delay sits in delay(5000) right after initgraph.
void BM_window_idle_delay(benchmark::State& state) { measure_idle_cpu(state, "long_delay", "delay"); }

// A thousand delay(1) in a window run, timed by the program itself
// (short_delays writes the milliseconds to standard error): each run's
// relative error against one second.
void BM_window_delay_1000x1ms(benchmark::State& state) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  const std::string program = "short_delays";
  rc::bench::ErrorTally tally(rc::bench::kExpectedSeconds, rc::bench::kTargetErrorPercent);
  run_iterations(state, [&]() -> std::string {
    WindowRun run(display, program, window_options(""));
    if (!wait_until([&] { return run.program().err().find('\n') != std::string::npos; }, kTracePoll))
      return program + " wrote no time: " + run.program().err();
    const double ms = std::strtod(run.program().err().c_str(), nullptr);
    if (ms <= 0) return program + " wrote no time: " + run.program().err();
    const double seconds = ms / rc::bench::kMsPerSecond;
    state.SetIterationTime(seconds);
    tally.add(seconds);
    return run.close();
  });
  tally.report(state);
}

// From starting keycodes to the window it presents its frames in being
// mapped and viewable, looked for every millisecond; the time column is
// the mean, the label adds the worst. The back-end may map a first window
// and replace it with another of the same title while it sets up its
// renderer; the window counted is the one still there once the program
// runs, from when it was first seen, and the label says how many runs
// showed a replaced one. No target: it is there to be watched.
void BM_window_start(benchmark::State& state) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  Scratch scratch("start");
  const std::string program = "keycodes";
  double total_ms = 0, worst_ms = 0;
  int runs = 0, replaced = 0;
  run_iterations(state, [&]() -> std::string {
    const std::string trace = scratch.file("trace.txt");
    // every window of the title seen, with when it was first seen
    std::map<WindowId, Clock::time_point> seen;
    const auto look = [&] {
      if (const auto window = rc::test::find_window(display, program, Milliseconds{0}))
        seen.emplace(*window, Clock::now());
    };
    const auto start = Clock::now();
    WindowRun run(display, program, window_options(trace));
    if (!wait_until([&] { look(); return trace_has_call(trace, "outtextxy"); }, kWindowPoll))
      return program + " never called outtextxy: " + run.program().err();
    // the program runs, so the back-end's window is the one it keeps
    const auto kept = rc::test::find_window(display, program, Milliseconds{0});
    if (!kept) return "no window titled " + program + ": " + run.program().err();
    seen.emplace(*kept, Clock::now());
    const double seconds = std::chrono::duration<double>(seen.at(*kept) - start).count();
    state.SetIterationTime(seconds);
    const double ms = seconds * rc::bench::kMsPerSecond;
    total_ms += ms;
    worst_ms = std::max(worst_ms, ms);
    ++runs;
    if (seen.size() > 1) ++replaced;
    return run.close();
  });
  if (runs == 0) return;
  state.counters["window_ms"] = total_ms / runs;
  char label[128];
  std::snprintf(label, sizeof label,
                "window up in %.1f ms mean, %.1f ms worst (no target); a replaced window in %d of %d runs",
                total_ms / runs, worst_ms, replaced, runs);
  state.SetLabel(label);
}

// rasterfill's three screens at twenty times the speed, the script's keys
// passing them: their 8,550 ms of delays are due in 427.5 ms of wall time.
constexpr char kFastSpeed[] = "20";
constexpr double kRasterfillDelaysMs = 8550;
// The whole run, the window's start included (BM_window_start), within
// this many times its delays' time at the speed.
constexpr double kTargetSpeedRatio = 2;

// The wall time of that run, from starting the process to its end. The
// time column is the mean; the counter vs_delays is the mean against the
// delays' time at the speed, and the label holds it to the target.
void BM_window_speed(benchmark::State& state) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  const double nominal_ms = kRasterfillDelaysMs / std::strtod(kFastSpeed, nullptr);
  double total_ms = 0, worst_ms = 0;
  int runs = 0;
  run_iterations(state, [&]() -> std::string {
    const auto start = Clock::now();
    RunningProgram program("rasterfill", window_options("", {"--speed", kFastSpeed, "--keys", "xxx"}), display.name());
    const std::optional<int> code = program.wait(kTimeout);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (code != 0)
      return "rasterfill " + (code ? "ended with " + std::to_string(*code) : std::string("did not end")) + ": " +
             program.err();
    state.SetIterationTime(seconds);
    const double ms = seconds * rc::bench::kMsPerSecond;
    total_ms += ms;
    worst_ms = std::max(worst_ms, ms);
    ++runs;
    return "";
  });
  if (runs == 0) return;
  const double ratio = total_ms / runs / nominal_ms;
  state.counters["vs_delays"] = ratio;
  char label[160];
  std::snprintf(label, sizeof label,
                "%.2fx its delays' %.1f ms at %sx (%.0f ms mean, %.0f ms worst; target under %.1fx: %s)", ratio,
                nominal_ms, kFastSpeed, total_ms / runs, worst_ms, kTargetSpeedRatio,
                ratio < kTargetSpeedRatio ? "met" : "missed");
  state.SetLabel(label);
}

// The program time that a trace has reached, from its last whole line;
// nothing while it has none.
std::optional<long> traced_ms(const std::string& trace) {
  const std::vector<std::string> lines = rc::test::trace_lines(trace);
  if (lines.empty()) return std::nullopt;
  return rc::test::time_of(lines.back());
}

// The stretch of wall time over which a pace is read, and how near its
// speed it should come, in per cent.
constexpr Milliseconds kPaceStretch{500};
constexpr double kTargetPacePercent = 2;

// How many ms of program time the trace moves on by a ms of wall time, over
// kPaceStretch; nothing when the trace has no line.
std::optional<double> pace(const std::string& trace) {
  const std::optional<long> from = traced_ms(trace);
  const auto start = Clock::now();
  std::this_thread::sleep_for(kPaceStretch);
  const std::optional<long> to = traced_ms(trace);
  if (!from || !to) return std::nullopt;
  return static_cast<double>(*to - *from) / std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The speed keys' effect on a window program's clock: rasterfill, started
// at 16x to pass its first screen, in its seed fill (a delay(1) a pixel),
// slowed by Ctrl+0 to 1x and sped up by Ctrl+plus twice to 4x, its pace
// read at each once the title shows the speed. Counters pace_1x and
// pace_4x; the label holds each to its speed.
void BM_window_speed_keys(benchmark::State& state) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  Scratch scratch("speed-keys");
  const std::string program = "rasterfill";
  struct Speed {
    std::vector<std::string> keys;
    std::string title;  // once the window has taken the keys
    double speed;
    const char* counter;
    double total = 0;  // of the paces read, over the runs
  };
  Speed speeds[] = {{{"ctrl+0"}, program, 1, "pace_1x"}, {{"ctrl+plus", "ctrl+plus"}, program + " - 4x", 4, "pace_4x"}};
  int runs = 0;
  run_iterations(state, [&]() -> std::string {
    const std::string trace = scratch.file("trace.txt");
    WindowRun run(display, program, window_options(trace, {"--speed", "16", "--keys", "x"}));
    if (!wait_until([&] { return trace_has_call(trace, "putpixel"); }, kTracePoll))
      return program + " never reached its fill: " + run.program().err();
    const std::optional<WindowId> window = rc::test::find_window(display, program, kTimeout);
    if (!window) return "no window of " + program;
    double measured = 0;
    for (Speed& speed : speeds) {
      rc::test::press_keys(display, *window, speed.keys);
      if (!wait_until([&] { return rc::test::window_title(display, *window) == speed.title; }, kTracePoll))
        return "the title never said \"" + speed.title + "\"";
      const std::optional<double> paced = pace(trace);
      if (!paced) return "no trace to read the pace from";
      speed.total += *paced;
      measured += kPaceStretch.count();
    }
    state.SetIterationTime(measured / rc::bench::kMsPerSecond);
    ++runs;
    return run.close();
  });
  if (runs == 0) return;
  std::string label;
  bool met = true;
  for (const Speed& speed : speeds) {
    const double paced = speed.total / runs;
    const double percent = kPercent * (paced - speed.speed) / speed.speed;
    state.counters[speed.counter] = paced;
    met = met && std::abs(percent) <= kTargetPacePercent;
    char part[64];
    std::snprintf(part, sizeof part, "%s%.3f at %gx (%+.1f %%)", label.empty() ? "" : ", ", paced, speed.speed, percent);
    label += part;
  }
  char target[64];
  std::snprintf(target, sizeof target, "; target within %.0f %%: %s", kTargetPacePercent, met ? "met" : "missed");
  state.SetLabel(label + target);
}

// A demo's pace in the window: the program's demo script at a speed, with
// the source panel shown from the start or not, over `limit_ms` of program
// time, or when 0 over the whole demo but its last millisecond (whose end
// a headless run's trace gives); clipburst's whole demo is eight and a
// half minutes.
struct PaceRow {
  const char* program;
  double speed;
  bool panel;
  long limit_ms;
  int runs;
};

// The slowest a window run may keep its program's clock, in per cent.
constexpr double kTargetPaceLatePercent = 5;
// A run of this much program time costs what every run costs besides its
// program's time: the window's first presents before the clock starts,
// and its ending. It is long enough for the window to have presented the
// program's first pictures before it ends, as a long run has, which at 1 ms
// it would still be doing as the program ends, some 25 ms more.
constexpr long kShortestRunMs = 1000;
// How many such runs measure that cost.
constexpr int kFixedCostRuns = 3;

// The program time at which a headless run of the program's demo ends: its
// trace's last call; nothing when the run fails.
std::optional<long> demo_end_ms(const rc::Program& program, const std::string& trace) {
  std::vector<std::string> args = program.demo_arguments();
  args.insert(args.end(), {"--trace", trace});
  if (rc::test::run_program(program.name, args).exit_code != 0) return std::nullopt;
  return traced_ms(trace);
}

// The wall time of a window run of `program` with these options ended by
// its time limit, from its window being viewable to its window being gone,
// each looked for every millisecond (the window goes as the program ends,
// before the process has let go of the display); an error when the run
// did not end at its time limit.
std::variant<double, std::string> window_run_seconds(const VirtualDisplay& display, const std::string& program,
                                                     const std::vector<std::string>& own) {
  RunningProgram run(program, window_options("", own), display.name());
  if (!rc::test::find_window(display, program, kTimeout)) return "no window of " + program + ": " + run.err();
  const auto start = Clock::now();
  if (!wait_until([&] { return !rc::test::find_window(display, program, Milliseconds{0}); }, kWindowPoll))
    return program + " did not end: " + run.err();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::optional<int> code = run.wait(kTimeout);
  if (code != rc::kExitTimeLimit)
    return program + " ended with " + (code ? std::to_string(*code) : std::string("nothing")) + ": " + run.err();
  return seconds;
}

// The pace of the row's run: its wall time less the mean of kFixedCostRuns
// runs of kShortestRunMs with the same options, against the program time
// between the two over the speed. The label gives the mean and the worst
// error and the target; the counter fixed_ms is the cost taken off.
void BM_window_pace(benchmark::State& state, const PaceRow& row) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  const auto listed = std::find_if(rc::listed_programs().begin(), rc::listed_programs().end(),
                                   [&](const rc::Program& p) { return p.name == row.program; });
  if (listed == rc::listed_programs().end()) return state.SkipWithError("no such program in programs.txt");
  Scratch scratch(std::string("pace-") + row.program);
  long limit_ms = row.limit_ms;
  if (limit_ms == 0) {
    const std::optional<long> end_ms = demo_end_ms(*listed, scratch.file("trace.txt"));
    if (!end_ms) return state.SkipWithError("the headless run of the demo failed");
    limit_ms = *end_ms - 1;
  }
  char speed[16];
  std::snprintf(speed, sizeof speed, "%g", row.speed);
  const auto limited = [&](long ms) {
    std::vector<std::string> args{"--speed", speed, "--keys", "@" + listed->demo, "--time-limit", std::to_string(ms)};
    if (row.panel) args.push_back("--source-panel");
    args.insert(args.end(), listed->args.begin(), listed->args.end());
    return args;
  };

  double fixed_seconds = 0;
  for (int i = 0; i < kFixedCostRuns; ++i) {
    const auto seconds = window_run_seconds(display, row.program, limited(kShortestRunMs));
    if (const auto* error = std::get_if<std::string>(&seconds)) return state.SkipWithError(error->c_str());
    fixed_seconds += std::get<double>(seconds) / kFixedCostRuns;
  }
  const double nominal_seconds = static_cast<double>(limit_ms - kShortestRunMs) / row.speed / rc::bench::kMsPerSecond;
  rc::bench::ErrorTally tally(nominal_seconds, kTargetPaceLatePercent);
  run_iterations(state, [&]() -> std::string {
    const auto seconds = window_run_seconds(display, row.program, limited(limit_ms));
    if (const auto* error = std::get_if<std::string>(&seconds)) return *error;
    state.SetIterationTime(std::get<double>(seconds));
    tally.add(std::get<double>(seconds) - fixed_seconds);
    return "";
  });
  tally.report(state);
  state.counters["fixed_ms"] = fixed_seconds * rc::bench::kMsPerSecond;
}

// rasterfill's demo is 14.6 s of program time: its seed fills a delay(1)
// a pixel, its figure 590,000 calls without a wait. clipburst's is a
// segment and a delay(5000) at a time: its first 25 segments at 4x and 8x
// (two minutes of program time), the whole demo at 16x.
constexpr long kClipburstPartMs = 125000;
const PaceRow kPaceRows[] = {
    {"rasterfill", 4, false, 0, kSpeedRuns},  {"rasterfill", 4, true, 0, kSpeedRuns},
    {"rasterfill", 8, false, 0, kSpeedRuns},  {"rasterfill", 8, true, 0, kSpeedRuns},
    {"rasterfill", 16, false, 0, kSpeedRuns}, {"rasterfill", 16, true, 0, kSpeedRuns},
    {"clipburst", 4, true, kClipburstPartMs, 1}, {"clipburst", 8, true, kClipburstPartMs, 1},
    {"clipburst", 16, false, 0, 1},           {"clipburst", 16, true, 0, 1},
};



// How long rasterfill's triangle, a new line every 10 ms at 1x, is
// recorded, and the frames a second a recording should keep at least:
// one every 40 ms (25 a second) is the most it keeps.
constexpr Milliseconds kRecordStretch{1000};
constexpr double kTargetFramesPerSecond = 20;

// A window run recorded with --record, the recorder that Shift+PrintScreen
// starts: rasterfill's triangle for kRecordStretch once it is being drawn,
// then closed. The frames a second of the file (its frames over the sum of
// their delays) against the target; counter frames_per_second.
void BM_window_record(benchmark::State& state) {
  VirtualDisplay display;
  if (!display.available()) return state.SkipWithError(("no virtual display: " + display.reason()).c_str());
  Scratch scratch("record");
  const std::string program = "rasterfill";
  double frames = 0, seconds = 0;
  run_iterations(state, [&]() -> std::string {
    const std::string trace = scratch.file("trace.txt"), recording = scratch.file("recording.gif");
    WindowRun run(display, program, window_options(trace, {"--record", recording}));
    if (!wait_until([&] { return trace_has_call(trace, "delay"); }, kTracePoll))
      return program + " never drew its triangle: " + run.program().err();
    std::this_thread::sleep_for(kRecordStretch);
    if (std::string error = run.close(); !error.empty()) return error;
    rc::test::Gif gif;
    std::string error;
    if (!rc::test::read_gif(recording, &gif, &error)) return "cannot read the recording: " + error;
    constexpr double kHundredthsPerSecond = 100;
    double delays = 0;
    for (const rc::test::GifFrame& frame : gif.frames) delays += frame.delay;
    state.SetIterationTime(delays / kHundredthsPerSecond);
    frames += static_cast<double>(gif.frames.size());
    seconds += delays / kHundredthsPerSecond;
    return "";
  });
  if (seconds == 0) return;
  const double rate = frames / seconds;
  state.counters["frames_per_second"] = rate;
  char label[112];
  std::snprintf(label, sizeof label, "%.1f frames a second over %.1f s (target at least %.0f: %s)", rate, seconds,
                kTargetFramesPerSecond, rate >= kTargetFramesPerSecond ? "met" : "missed");
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_window_idle_getch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_idle_delay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_delay_1000x1ms)->UseManualTime()->Iterations(kDelayRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_start)->UseManualTime()->Iterations(kStartRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_speed)->UseManualTime()->Iterations(kSpeedRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_speed_keys)->UseManualTime()->Iterations(kSpeedRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_window_record)->UseManualTime()->Iterations(kSpeedRuns)->Unit(benchmark::kMillisecond);

namespace {
// The pace rows, registered after the rows above so that they run last:
// clipburst's take some four minutes.
const bool kPaceRegistered = [] {
  for (const PaceRow& row : kPaceRows) {
    char name[64];
    std::snprintf(name, sizeof name, "BM_window_pace/%s_demo/%gx/%s", row.program, row.speed,
                  row.panel ? "panel" : "no_panel");
    benchmark::RegisterBenchmark(name, BM_window_pace, row)
        ->UseManualTime()
        ->Iterations(row.runs)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();
}  // namespace
