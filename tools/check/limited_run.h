// Runs a command that may misbehave, through the launcher (rcrun): limits
// on real and processor time, memory, file size and processes, and, where
// bubblewrap can make one, a sandbox that shows the command only the
// system's files read-only, the files it is given and one folder it may
// write: its own private folder of bounded size (a run's), or the host
// folder it writes its output in (a build's). Nothing the command leaves
// is trusted: the files asked for are taken out of its folder by the
// launcher as regular files of bounded size once everything the command
// started has ended, and written into a folder of the checker's that the
// command never saw. The environment is a fixed minimal one, never the
// checker's. However the command ends, no process it started is left.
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

// A file taken out of a run's folder when it ends, and the most bytes it may hold.
struct Take {
  std::string name;
  long max_bytes = 0;
};

// One command to run.
struct RunRequest {
  std::vector<std::string> argv;      // argv[0] an absolute path
  std::vector<std::string> shown;     // files and folders it sees read-only at their own paths, besides the system's
  std::string folder;                 // a host folder it writes in, seen at its own path; empty: a private folder
  std::string scratch;                // where there is no sandbox, a fresh host folder that stands for the private one
  std::vector<std::string> inputs;    // files copied into its folder before it starts
  std::vector<Take> takes;            // files taken out of its folder when it ends
  Take pictures;                      // a subfolder of snapshots (NNN.png) taken out, the most bytes of each
  long most_pictures = 0;             // and the most of them
  std::string results;                // a fresh folder of the checker's the taken files go into (empty: none kept)
  bool single_process = false;        // it may start no process of its own
  Limits limits;
};

// The folder the command works in, as the command sees it: the private
// folder's fixed path in the sandbox, else `folder` or `scratch`.
std::string working_folder(const RunRequest& request);

// How a run ended.
struct RunResult {
  bool timed_out = false;  // killed at the real-time limit
  bool exited = false;     // ended by itself with exit_code
  int exit_code = 0;
  int signal = 0;          // the signal that ended it, when it did not exit
  double seconds = 0;      // real time taken
  std::string failure;     // why it could not be started or watched at all
  std::vector<std::string> left;  // what it left that was not taken: "the run left trace.txt as a link: not read"
};

// The sandbox in use: bubblewrap's path, or empty and why not (it is not
// installed, cannot make namespaces here, or RASTERCLASS_NO_SANDBOX=1).
struct Sandbox {
  std::string bwrap;
  std::string why_not;
};
const Sandbox& sandbox();

// The launcher, which stands beside the checker.
const std::string& launcher_program();

// Runs the request to its end or its limit, and takes out its files.
RunResult run_limited(const RunRequest& request);

// "SIGSEGV (segmentation fault)" for a signal number.
std::string signal_description(int signal);

}  // namespace rc::check
