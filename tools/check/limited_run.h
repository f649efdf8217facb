// Runs a command that may misbehave: its own process group, limits on
// processor time, memory, file size and processes, a real-time limit after
// which everything it started is killed, and, where bubblewrap is
// installed, a sandbox with no network and the system read-only. However
// the command ends, no process it started is left behind.
#pragma once
#include <string>
#include <vector>

namespace rc::check {

// The limits of one run.
struct Limits {
  double real_seconds = 20;  // wall clock, from the start
  int cpu_seconds = 20;      // processor time (RLIMIT_CPU)
  int memory_mb = 1024;      // address space (RLIMIT_AS)
  int file_mb = 512;         // the largest file it may write (RLIMIT_FSIZE): a trace can be large
  int processes = 64;        // processes and threads beyond those the user has already
};

// One command to run.
struct RunRequest {
  std::vector<std::string> argv;          // argv[0] an absolute path
  std::string directory;                  // its working folder
  std::vector<std::string> writable;      // the only folders it may write in the sandbox
  std::string output_path, error_path;    // where its standard output and error go
  std::vector<std::string> environment;   // NAME=VALUE added to the checker's own
  Limits limits;
};

// How a run ended.
struct RunResult {
  bool timed_out = false;  // killed at the real-time limit
  bool exited = false;     // ended by itself with exit_code
  int exit_code = 0;
  int signal = 0;          // the signal that ended it, when it did not exit
  double seconds = 0;      // real time taken
  std::string failure;     // why it could not be started at all
};

// The sandbox in use: the path of bwrap, or empty when it is not installed
// (or RASTERCLASS_NO_SANDBOX=1 asks for runs without it).
const std::string& sandbox_program();

// Runs the request to its end or its limit; never waits longer than the
// real-time limit and a moment to collect what it left.
RunResult run_limited(const RunRequest& request);

// "SIGSEGV (segmentation fault)" for a signal number.
std::string signal_description(int signal);

}  // namespace rc::check
