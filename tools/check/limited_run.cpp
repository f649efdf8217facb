#include "limited_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace rc::check {
namespace {

namespace fs = std::filesystem;

constexpr long kMegabyte = 1024L * 1024L;
// How often the supervisor looks whether the run has ended, in nanoseconds.
constexpr long kPollNanoseconds = 2'000'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;
// The exit code of a child whose exec failed, as shells use it.
constexpr int kExecFailed = 127;

// A shell's, and the sandbox's, exit code for a command a signal ended: this and the signal.
constexpr int kSignalExitBase = 128;

// True for the signals that end a faulty program or one past its limits,
// as opposed to the codes a program exits with of its own accord.
bool is_fault_signal(int signal) {
  for (int fault : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGKILL, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS}) {
    if (signal == fault) return true;
  }
  return false;
}

// What the supervisor sends back through its pipe.
struct Report {
  int timed_out;
  int status;  // as waitpid gives it
  long nanoseconds;
};

// Nanoseconds on the monotonic clock.
long now_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

// The number of processes and threads the real user ran when the checker
// started: the process limit counts them all, so a run's limit is this and
// its own allowance. Counted once, since it reads every process's status.
long user_tasks() {
  const std::string uid = std::to_string(getuid());
  long tasks = 0;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator("/proc", failure)) {
    std::ifstream status(entry.path() / "status");
    std::string key;
    std::string value;
    bool mine = false;
    while (status >> key && std::getline(status, value)) {
      std::istringstream fields(value);
      std::string first;
      fields >> first;
      if (key == "Uid:") mine = first == uid;
      if (key == "Threads:" && mine) tasks += std::atol(first.c_str());
    }
  }
  return tasks;
}

// Kills every child of this process that has not ended, the orphans of the
// run included (they come to the supervisor as the subreaper), and reaps
// them all. Only system calls: this runs in a child forked from threads.
void kill_children() {
  // "/proc/PID/task/PID/children": the supervisor has the one thread
  char digits[16];
  int count = 0;
  for (pid_t rest = getpid(); rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
  char path[64];
  char* end = path;
  const auto append = [&end](const char* text) {
    while (*text) *end++ = *text++;
  };
  const auto append_pid = [&] {
    for (int i = count - 1; i >= 0; --i) *end++ = digits[i];
  };
  append("/proc/");
  append_pid();
  append("/task/");
  append_pid();
  append("/children");
  *end = '\0';
  for (;;) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    bool found = false;
    const int list = open(path, O_RDONLY);
    if (list >= 0) {
      char text[4096];
      const long length = read(list, text, sizeof text - 1);
      close(list);
      pid_t pid = 0;
      for (long i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
          pid = pid * 10 + (text[i] - '0');
        } else if (pid > 0) {
          kill(pid, SIGKILL);
          found = true;
          pid = 0;
        }
      }
    }
    if (!found && waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) break;
    const timespec pause{0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

// Sets one limit, soft and hard.
void set_limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  setrlimit(resource, &limit);
}

// The supervisor: starts the command in a process group of its own, waits
// for it until the deadline, kills what remains and reports. Only system
// calls from here on.
[[noreturn]] void supervise(char* const* argv, char* const* environment, const char* directory, int output,
                            int error, int report_pipe, const Limits& limits, long processes) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const long start = now_nanoseconds();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    if (chdir(directory) != 0) _exit(kExecFailed);
    set_limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds));
    set_limit(RLIMIT_AS, static_cast<rlim_t>(limits.memory_mb) * kMegabyte);
    set_limit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.file_mb) * kMegabyte);
    set_limit(RLIMIT_NPROC, static_cast<rlim_t>(processes));
    set_limit(RLIMIT_CORE, 0);
    execve(argv[0], argv, environment);
    _exit(kExecFailed);
  }
  Report report{0, 0, 0};
  const long deadline = start + static_cast<long>(limits.real_seconds * kNanosecondsPerSecond);
  for (;;) {
    const pid_t ended = waitpid(child, &report.status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) break;
    if (now_nanoseconds() > deadline) {
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      waitpid(child, &report.status, 0);
      report.timed_out = 1;
      break;
    }
    const timespec pause{0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
  report.nanoseconds = now_nanoseconds() - start;
  kill(-child, SIGKILL);  // whatever it started in its group
  kill_children();
  if (write(report_pipe, &report, sizeof report) != sizeof report) _exit(1);
  _exit(0);
}

// The command line that runs the request in the sandbox, or as it is.
std::vector<std::string> sandboxed(const RunRequest& request) {
  const std::string& bwrap = sandbox_program();
  if (bwrap.empty()) return request.argv;
  std::vector<std::string> line = {bwrap, "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc"};
  for (const std::string& folder : request.writable) line.insert(line.end(), {"--bind", folder, folder});
  line.insert(line.end(), {"--chdir", request.directory, "--unshare-all", "--die-with-parent", "--new-session", "--"});
  line.insert(line.end(), request.argv.begin(), request.argv.end());
  return line;
}

}  // namespace

const std::string& sandbox_program() {
  static const std::string program = [] {
    const char* off = std::getenv("RASTERCLASS_NO_SANDBOX");
    if (off && std::string(off) == "1") return std::string();
    for (const char* path : {"/usr/bin/bwrap", "/bin/bwrap"}) {
      if (access(path, X_OK) == 0) return std::string(path);
    }
    return std::string();
  }();
  return program;
}

RunResult run_limited(const RunRequest& request) {
  RunResult result;
  // everything the children use is made before the fork
  std::vector<std::string> line = sandboxed(request);
  std::vector<char*> argv;
  for (std::string& word : line) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  variables.insert(variables.end(), request.environment.begin(), request.environment.end());
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  static const long tasks = user_tasks();
  const long processes = tasks + request.limits.processes;

  const int output = open(request.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int error = open(request.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int report_pipe[2];
  if (output < 0 || error < 0 || pipe2(report_pipe, O_CLOEXEC) != 0) {
    result.failure = "cannot open the run's output files in " + request.directory + ": " + std::strerror(errno);
    if (output >= 0) close(output);
    if (error >= 0) close(error);
    return result;
  }
  const pid_t supervisor = fork();
  if (supervisor == 0) {
    supervise(argv.data(), environment.data(), request.directory.c_str(), output, error, report_pipe[1],
              request.limits, processes);
  }
  close(output);
  close(error);
  close(report_pipe[1]);
  Report report{};
  long got = 0;
  if (supervisor > 0) {
    while ((got = read(report_pipe[0], &report, sizeof report)) < 0 && errno == EINTR) {
    }
    waitpid(supervisor, nullptr, 0);
  }
  close(report_pipe[0]);
  if (got != static_cast<long>(sizeof report)) {
    result.failure = "the run could not be supervised";
    return result;
  }
  result.timed_out = report.timed_out != 0;
  result.seconds = static_cast<double>(report.nanoseconds) / kNanosecondsPerSecond;
  if (!result.timed_out && WIFEXITED(report.status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(report.status);
    // the sandbox ends with 128 and the signal that ended what it ran
    if (!sandbox_program().empty() && is_fault_signal(result.exit_code - kSignalExitBase)) {
      result.exited = false;
      result.signal = result.exit_code - kSignalExitBase;
    }
  } else if (WIFSIGNALED(report.status)) {
    result.signal = WTERMSIG(report.status);
  }
  return result;
}

std::string signal_description(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  const std::string name = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
  const char* description = sigdescr_np(signal);
  return description ? name + " (" + description + ")" : name;
}

}  // namespace rc::check
