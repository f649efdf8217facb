// A whole program run as a process, for the benchmarks that time processes.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace rc::bench {

// Runs a program to its end with standard input and output on /dev/null,
// and gives an empty string if it exited with `expected` (0 unless said),
// or what went wrong.
inline std::string run_process(const std::vector<std::string>& command, int expected = 0) {
  std::vector<char*> argv;
  for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawn_error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) return "cannot start " + command[0] + ": " + std::strerror(spawn_error);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return "lost " + command[0];
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    return command[0] + " failed with status " + std::to_string(status);
  }
  return "";
}

}  // namespace rc::bench
