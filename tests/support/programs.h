// Runs the real program executables, as a user would, for end-to-end tests.
#pragma once
#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace rc::test {

// How long a test waits for what a program owes it (its output, its
// window, a picture, its end) before taking it for hung: far beyond what
// any of them takes on a loaded machine, so that it bounds a hang and
// never decides a result.
constexpr std::chrono::milliseconds kHangTimeout{60000};

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  long peak_memory_kb = 0;  // the most memory the program held at once
};

// Runs build/bin/<program> with these arguments, feeding `input` on
// standard input, and waits for it to end; in the folder `cwd` when given.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = "", const std::string& cwd = "");

// Runs argv[0] (a path, or a command looked up on PATH) with `env` as its
// environment, as run_program does.
ProgramResult run_command(const std::vector<std::string>& argv, char* const* env, const std::string& input = "",
                          const std::string& cwd = "");

// Starts argv[0] (a path, or a command looked up on PATH) with `env` as its
// environment and stdio[0..2] as its standard input, output and error, and
// returns its process id without waiting; it starts in the folder `cwd` when
// given. The caller's own descriptors should be close-on-exec so that only
// these three reach the child. Throws when the command cannot be started.
pid_t spawn_process(const std::vector<std::string>& argv, char* const* env, std::array<int, 3> stdio,
                    const std::string& cwd = "");

// The exit code of a process from its waitpid status; a process ended by a
// signal gives 128 + the signal's number, as a shell reports it.
int exit_code_of(int status);

// A fresh empty folder under the system's temporary folder, for one test's
// files; removed when the test's process exits, unless a test failed.
std::string fresh_folder(std::string name);

}  // namespace rc::test
