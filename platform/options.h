// The options every program takes, as the command line gave them
// (command_line.h reads them), and the platform's own exit codes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace rc {

// Exit codes of the platform's own, apart from those of the programs
// (0, 1) and of runtime errors (2, 106, 202).
constexpr int kExitUsage = 64;        // a bad option or key script
constexpr int kExitTimeLimit = 124;   // a headless run passed its time limit
constexpr int kExitNoKeysLeft = 125;  // a program waited for a key that will never come

constexpr long kDefaultHeadlessLimitMs = 60L * 60 * 1000;  // one hour of program time

// How much slower and faster than real time the program's clock may run.
constexpr double kSlowestSpeed = 0.01, kFastestSpeed = 100.0;

// The cap of the history of pictures, in MB of 1,048,576 bytes: by
// default, and at most (under 4 GB, which a 32-bit build can address).
constexpr long kDefaultHistoryMb = 64, kLargestHistoryMb = 4095;

struct Options {
  std::string program;        // the program's name, for messages
  std::string backend;        // empty: the first back-end that can start
  std::optional<std::string> keys;  // key script text, or @FILE
  std::string snapshot_dir;   // where 001.png, 002.png, ... go
  std::string trace_path;     // where the call trace goes
  bool trace_sites = false;   // each trace line ends with " @FILE:LINE", where the call stands
  bool trace_depth = false;   // each trace line ends with " depth N", the program's routines active at the call
  std::string record_path;    // where the animated GIF of the run goes
  std::optional<uint64_t> seed;
  std::optional<long> time_limit_ms;
  // The window: a whole scale factor (else the largest that fits the
  // desktop), full screen, and how fast the program's clock runs.
  std::optional<int> scale;
  bool fullscreen = false;
  double speed = 1.0;
  // The window's source panel beside the picture from the start (Ctrl+S toggles it).
  bool source_panel = true;
  // Keep every picture shown, to step back through (a back-end that steps
  // through them asks for it too), in at most history_mb MB.
  bool history = false;
  long history_mb = kDefaultHistoryMb;
  std::optional<std::string> argument;  // the program's own argument, when it takes one and got it

  bool headless() const { return backend == "headless"; }
};

// A message of the platform's own on standard error, after what the
// program has written so far, headed by the program's name.
void warn(const Options& options, const std::string& message);

}  // namespace rc
