#include "support/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace rc::test {

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                          const std::string& cwd) {
  std::vector<std::string> argv{std::string(RASTERCLASS_BIN_DIR) + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, environ, input, cwd);
}

ProgramResult run_command(const std::vector<std::string>& argv, char* const* env, const std::string& input,
                          const std::string& cwd) {
  // a program that ends before reading all its input must not kill the test
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
  const pid_t pid = spawn_process(argv, env, {in[0], out[1], err[1]}, cwd);
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // feed the input and drain both outputs together, so no pipe fills up
  ProgramResult result;
  size_t written = 0;
  if (input.empty()) close(in[1]);
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {input.empty() ? -1 : in[1], POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    poll(fds, 3, -1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
      } else {
        sinks[i]->append(buffer, n);
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += n;
      if (n <= 0 || written == input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.exit_code = exit_code_of(status);
  result.peak_memory_kb = usage.ru_maxrss;
  return result;
}

pid_t spawn_process(const std::vector<std::string>& argv, char* const* env, std::array<int, 3> stdio,
                    const std::string& cwd) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int target = 0; target < 3; ++target) posix_spawn_file_actions_adddup2(&actions, stdio[target], target);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  const int failure = posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, pointers.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) throw std::runtime_error("cannot start " + words[0] + ": " + std::strerror(failure));
  return pid;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

namespace {

// The folders fresh_folder made in this process. ctest runs every test as a
// process of its own, so they are removed when it exits: named by the
// process, they were never met again, and a suite's runs had left tens of
// gigabytes of them behind. Where a test failed they stay, to be read.
struct MadeFolders {
  std::vector<std::filesystem::path> folders;
  ~MadeFolders() {
    if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) return;
    for (const std::filesystem::path& folder : folders) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
};

// Made on first use, after the test runner itself, so that it is gone
// before the runner that it asks whether a test failed.
MadeFolders& made_folders() {
  static MadeFolders made;
  return made;
}

}  // namespace

std::string fresh_folder(std::string name) {
  // one folder, though a parameterised test's name holds slashes
  std::replace(name.begin(), name.end(), '/', '-');
  auto folder = std::filesystem::temp_directory_path() / ("rasterclass-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  made_folders().folders.push_back(folder);
  return folder.string();
}

}  // namespace rc::test
