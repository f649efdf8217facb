#include "limited_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_channel.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// Where a run's private folder stands in the sandbox, how large it may
// grow and how many files it may hold: a disk flood or a flood of files
// ends there, and it is gone when the run ends. The launcher mounts it,
// since bubblewrap's own folders take a size but no bound on files, whose
// every one costs the machine's memory.
constexpr char kPrivateFolder[] = "/sandbox";
constexpr long kPrivateMb = 256;
constexpr long kPrivateFiles = 16384;
// The launcher ends a command at its real-time limit and then takes its
// files out; past this much more the checker kills the launcher itself,
// which only bounds a hang of the launcher's own.
constexpr double kCollectSeconds = 60;
constexpr long kMillisecondsPerSecond = 1000;
constexpr double kNanosecondsPerSecond = 1e9;
constexpr long kMegabyte = 1024L * 1024L;
// How much of the launcher's and the sandbox's own messages is kept, and
// how much of the channel is read at a time and held in its pipe, in
// bytes: a run's trace of tens of megabytes comes in few wake-ups.
constexpr size_t kMessageBytes = 65536;
constexpr size_t kReadChunk = 1 << 20;
constexpr int kPipeBytes = 1 << 20;
// Descriptors handed to the launcher are first moved at or above this, so
// that putting them in place never overwrites one another.
constexpr int kHighDescriptor = 10;
// The system's folders every command sees read-only: programs, libraries
// and the few files of /etc the dynamic loader and the compiler's
// alternatives need.
const std::vector<std::string> kSystemFolders = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};
const std::vector<std::string> kSystemFiles = {"/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d",
                                               "/etc/alternatives"};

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

// True when `path` is `folder` or lies inside it.
bool inside(const std::string& path, const std::string& folder) {
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

// The launcher's command line for the request, its folder at `folder`.
std::vector<std::string> launcher_line(const RunRequest& request, const std::string& folder, bool private_folder) {
  static const long tasks = user_tasks();
  const Limits& limits = request.limits;
  std::vector<std::string> line = {launcher_program(), "--folder", folder};
  if (private_folder) line.insert(line.end(), {"--private", std::to_string(kPrivateMb), std::to_string(kPrivateFiles)});
  for (const std::string& input : request.inputs) line.insert(line.end(), {"--copy", input});
  for (const Take& take : request.takes) line.insert(line.end(), {"--take", take.name + ":" + std::to_string(take.max_bytes)});
  if (!request.pictures.name.empty()) {
    line.insert(line.end(), {"--pictures", request.pictures.name + ":" + std::to_string(request.pictures.max_bytes) +
                                               ":" + std::to_string(request.most_pictures)});
  }
  if (request.single_process) line.push_back("--single-process");
  std::ostringstream seconds;
  seconds << limits.real_seconds;
  line.insert(line.end(), {"--real-seconds", seconds.str(), "--cpu-seconds", std::to_string(limits.cpu_seconds),
                           "--memory-mb", std::to_string(limits.memory_mb), "--file-mb", std::to_string(limits.file_mb),
                           "--processes", std::to_string(tasks + limits.processes), "--"});
  line.insert(line.end(), request.argv.begin(), request.argv.end());
  return line;
}

// The command line that starts the launcher in a sandbox of bubblewrap's,
// the command's folder at `folder`: a root of its own, read-only, holding
// the system, what the request shows, the launcher and the inputs
// (read-only), and the one folder the command writes in; no network, no
// other process, no capability but the one the launcher needs to mount
// the private folder and then drops.
std::vector<std::string> sandbox_line(const RunRequest& request, const std::string& bwrap, const std::string& folder) {
  const bool private_folder = request.folder.empty();
  // root of its own user namespace, where the launcher's capability to
  // mount reaches the sandbox's mounts (as any other user bubblewrap would
  // nest a second namespace that it does not reach)
  std::vector<std::string> line = {bwrap, "--unshare-all", "--unshare-user", "--uid", "0", "--gid", "0",
                                   "--die-with-parent", "--new-session", "--cap-drop", "ALL"};
  if (private_folder) line.insert(line.end(), {"--cap-add", "CAP_SYS_ADMIN"});
  std::error_code failure;
  for (const std::string& system : kSystemFolders) {
    const fs::file_status status = fs::symlink_status(system, failure);
    if (fs::is_symlink(status)) {
      line.insert(line.end(), {"--symlink", fs::read_symlink(system, failure).string(), system});
    } else if (fs::is_directory(status)) {
      line.insert(line.end(), {"--ro-bind", system, system});
    }
  }
  for (const std::string& file : kSystemFiles) {
    if (fs::exists(file, failure)) line.insert(line.end(), {"--ro-bind", file, file});
  }
  line.insert(line.end(), {"--proc", "/proc", "--dev", "/dev", "--remount-ro", "/dev"});
  std::vector<std::string> shown = request.shown;
  shown.push_back(launcher_program());
  shown.insert(shown.end(), request.inputs.begin(), request.inputs.end());
  for (const std::string& path : shown) {
    const bool in_system = std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                                       [&](const std::string& system) { return inside(path, system); });
    if (!in_system && fs::exists(path, failure)) line.insert(line.end(), {"--ro-bind", path, path});
  }
  if (private_folder) {
    line.insert(line.end(), {"--dir", kPrivateFolder});
  } else {
    line.insert(line.end(), {"--bind", request.folder, request.folder});
  }
  line.insert(line.end(), {"--remount-ro", "/", "--chdir", "/", "--"});
  const std::vector<std::string> launcher = launcher_line(request, folder, private_folder);
  line.insert(line.end(), launcher.begin(), launcher.end());
  return line;
}

// The only environment a command gets: the system's programs, a plain
// UTF-8 locale, and its folder as home and for temporary files.
std::vector<std::string> environment(const std::string& folder) {
  return {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + folder, "TMPDIR=" + folder};
}

// What a record that names a file left behind says of it.
std::string describe_left(const std::string& name, const std::string& kind, const RunRequest& request) {
  const std::string as = "the run left " + name + " as ";
  if (kind == channel::kMissing) return "the run left no " + name;
  if (kind == channel::kLink) return as + "a link: not read";
  if (kind == channel::kFifo) return as + "a FIFO: not read";
  if (kind == channel::kDevice) return as + "a device: not read";
  if (kind == channel::kSocket) return as + "a socket: not read";
  if (kind == channel::kFolder) return as + "a folder: not read";
  if (kind == channel::kNotFolder) return as + "a file, not a folder: not read";
  if (kind == channel::kMany) {
    return "the run left more than " + std::to_string(request.most_pictures) + " pictures in " + name + ": not read";
  }
  if (kind == channel::kLarge) {
    long limit = request.pictures.max_bytes;
    for (const Take& take : request.takes) limit = take.name == name ? take.max_bytes : limit;
    return "the run left " + name + " larger than " + std::to_string(limit / kMegabyte) + " MB: not read";
  }
  return "the run left " + name + " (" + kind + "): not read";
}

// The notes a run may bring besides one a file asked for: its standard
// output and error, and its folder's room in bytes and in files.
constexpr size_t kLauncherFiles = 4;

// Reads the launcher's records as they come and writes the files they
// carry into the results folder; takes nothing it was not asked for, nor
// more than was allowed, nor any line longer than a record's.
class Intake {
 public:
  Intake(const RunRequest& request, int results) : request_(request), results_(results) {}
  ~Intake() {
    if (file_ >= 0) close(file_);
    if (pictures_ >= 0) close(pictures_);
  }
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;

  // Takes the next bytes of the channel.
  void feed(const char* data, size_t size) {
    while (size > 0 && broken_.empty()) {
      if (remaining_ > 0) {
        const size_t part = std::min<size_t>(size, static_cast<size_t>(remaining_));
        if (file_ >= 0 && write(file_, data, part) != static_cast<ssize_t>(part)) {
          broken_ = "cannot write the run's results: " + std::string(std::strerror(errno));
        }
        remaining_ -= static_cast<long>(part);
        data += part;
        size -= part;
        if (remaining_ == 0) close_file();
        continue;
      }
      const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
      const size_t part = end ? static_cast<size_t>(end - data) : size;
      line_.append(data, part);
      if (static_cast<long>(line_.size()) > channel::kMaxLine) broken_ = "the launcher's report is garbled";
      data += part;
      size -= part;
      if (end) {
        ++data;
        --size;
        record(line_);
        line_.clear();
      }
    }
  }

  bool ended = false;
  int status = 0;
  bool timed_out = false;
  long nanoseconds = 0;
  std::string failure;
  std::vector<std::string> left;

  // Why the records could not be read, or empty.
  const std::string& broken() const { return broken_; }

 private:
  // The most bytes the file `name` may bring, or -1 for a name not asked for.
  long allowance(const std::string& name) const {
    if (name == channel::kStdout || name == channel::kStderr) return channel::kTextBytes;
    for (const Take& take : request_.takes) {
      if (take.name == name) return take.max_bytes;
    }
    if (!request_.pictures.name.empty() && name.starts_with(request_.pictures.name + "/")) {
      const std::string picture = name.substr(request_.pictures.name.size() + 1);
      const bool digits = picture.size() > 4 && picture.ends_with(".png") &&
                          std::all_of(picture.begin(), picture.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
      if (digits) return request_.pictures.max_bytes;
    }
    return -1;
  }

  // Opens the results' file for `name`, which allowance() has let through.
  int create(const std::string& name) {
    if (results_ < 0) return -1;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const auto slash = name.find('/');
    if (slash == std::string::npos) return openat(results_, name.c_str(), flags, 0644);
    if (pictures_ < 0) {
      mkdirat(results_, request_.pictures.name.c_str(), 0755);
      pictures_ = openat(results_, request_.pictures.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return pictures_ < 0 ? -1 : openat(pictures_, name.substr(slash + 1).c_str(), flags, 0644);
  }

  void close_file() {
    if (file_ >= 0) close(file_);
    file_ = -1;
  }

  // Keeps what a record says the run left, no more notes than the files asked for could bring.
  void note(const std::string& text) {
    const size_t most = static_cast<size_t>(request_.most_pictures) + request_.takes.size() + kLauncherFiles;
    if (left.size() < most) left.push_back(text);
  }

  // Acts on one record's line.
  void record(const std::string& line) {
    std::istringstream words(line);
    std::string word, name, value;
    words >> word >> name;
    if (word == channel::kFile && words >> value) {
      long size = -1;
      std::from_chars(value.data(), value.data() + value.size(), size);
      const long allowed = allowance(name);
      const bool picture = name.find('/') != std::string::npos;
      if (allowed < 0 || size < 0 || size > allowed || (picture && ++pictures_taken_ > request_.most_pictures)) {
        broken_ = "the launcher sent a file it was not asked for: " + name;
        return;
      }
      file_ = create(name);
      if (results_ >= 0 && file_ < 0) broken_ = "cannot write the run's results: " + std::string(std::strerror(errno));
      remaining_ = size;
      if (remaining_ == 0) close_file();
    } else if (word == channel::kLeft && words >> value) {
      if (allowance(name) >= 0 || name == request_.pictures.name) note(describe_left(name, value, request_));
    } else if (word == channel::kEnd && words >> timed_out >> nanoseconds) {
      status = std::atoi(name.c_str());
      ended = true;
    } else if (word == channel::kFull) {
      note(name == channel::kFiles ? "the run made as many files as its folder holds (" +
                                         std::to_string(kPrivateFiles) + "): what it made after that is lost"
                                   : "the run filled its folder's " + std::to_string(kPrivateMb) +
                                         " MB: what it wrote after that is lost");
    } else if (word == channel::kFailed) {
      failure = line.substr(std::min(line.size(), std::strlen(channel::kFailed) + 1));
    } else {
      broken_ = "the launcher's report is garbled";
    }
  }

  const RunRequest& request_;
  int results_;
  std::string line_;
  long remaining_ = 0;
  int file_ = -1;
  int pictures_ = -1;
  long pictures_taken_ = 0;
  std::string broken_;
};

// Moves a descriptor at or above kHighDescriptor, closing the old one.
int moved_high(int descriptor) {
  const int high = fcntl(descriptor, F_DUPFD_CLOEXEC, kHighDescriptor);
  close(descriptor);
  return high;
}

// Runs the request through the launcher, in bubblewrap's sandbox when
// `bwrap` names it, and takes its records.
RunResult run_with(const RunRequest& request, const std::string& bwrap) {
  RunResult result;
  const std::string folder = bwrap.empty() ? (request.folder.empty() ? request.scratch : request.folder)
                                           : (request.folder.empty() ? kPrivateFolder : request.folder);
  std::vector<std::string> line = bwrap.empty() ? launcher_line(request, folder, false) : sandbox_line(request, bwrap, folder);
  std::vector<std::string> variables = environment(folder);
  std::vector<char*> argv, envp;
  for (std::string& word : line) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int results = -1;
  if (!request.results.empty()) {
    results = open(request.results.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (results < 0) {
      result.failure = "cannot open the results folder " + request.results + ": " + std::strerror(errno);
      return result;
    }
  }
  int records[2], messages[2];
  if (pipe2(records, O_CLOEXEC) != 0 || pipe2(messages, O_CLOEXEC) != 0) {
    result.failure = "cannot make the run's pipes: " + std::string(std::strerror(errno));
    if (results >= 0) close(results);
    return result;
  }
  for (int* end : {&records[0], &records[1], &messages[0], &messages[1]}) *end = moved_high(*end);
  fcntl(records[0], F_SETPIPE_SZ, kPipeBytes);  // where the system allows it; a smaller pipe only costs time

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, messages[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, messages[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, records[1], channel::kDescriptor);
  // nothing else of the checker's reaches the command: the other threads'
  // files (a reference's results, say) stay open here
  posix_spawn_file_actions_addclosefrom_np(&actions, channel::kDescriptor + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(records[1]);
  close(messages[1]);

  Intake intake(request, results);
  std::string said;
  if (spawned != 0) {
    result.failure = "cannot start " + line.front() + ": " + std::strerror(spawned);
  } else {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const double backstop = request.limits.real_seconds + kCollectSeconds;
    pollfd watched[2] = {{records[0], POLLIN, 0}, {messages[0], POLLIN, 0}};
    std::vector<char> chunk(kReadChunk);
    bool killed = false;
    while ((watched[0].fd >= 0 || watched[1].fd >= 0) && !killed) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const double elapsed = static_cast<double>(now.tv_sec - start.tv_sec) +
                             static_cast<double>(now.tv_nsec - start.tv_nsec) / kNanosecondsPerSecond;
      if (elapsed > backstop || !intake.broken().empty()) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        killed = true;
        break;
      }
      const int wait_ms = static_cast<int>((backstop - elapsed) * kMillisecondsPerSecond) + 1;
      if (poll(watched, 2, wait_ms) < 0 && errno != EINTR) break;
      for (pollfd& end : watched) {
        if (end.fd < 0 || end.revents == 0) continue;
        const ssize_t got = read(end.fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          end.fd = -1;
        } else if (end.fd == records[0]) {
          intake.feed(chunk.data(), static_cast<size_t>(got));
        } else if (said.size() < kMessageBytes) {
          said.append(chunk.data(), std::min(static_cast<size_t>(got), kMessageBytes - said.size()));
        }
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (killed && intake.broken().empty()) result.failure = "the launcher did not end within its time";
  }
  close(records[0]);
  close(messages[0]);
  if (results >= 0) close(results);

  result.left = intake.left;
  if (!intake.broken().empty()) {
    result.failure = intake.broken();
  } else if (!intake.failure.empty()) {
    result.failure = intake.failure;
  } else if (!intake.ended && result.failure.empty()) {
    // the sandbox could not start, or something ended the launcher
    const std::string first = said.substr(0, said.find('\n'));
    result.failure = "the run ended before it could be watched" + (first.empty() ? "" : ": " + first);
  }
  if (!result.failure.empty() || !intake.ended) return result;
  result.timed_out = intake.timed_out;
  result.seconds = static_cast<double>(intake.nanoseconds) / kNanosecondsPerSecond;
  if (!result.timed_out && WIFEXITED(intake.status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(intake.status);
  } else if (WIFSIGNALED(intake.status)) {
    result.signal = WTERMSIG(intake.status);
  }
  return result;
}

}  // namespace

const std::string& launcher_program() {
  static const std::string path = (fs::read_symlink("/proc/self/exe").parent_path() / "rcrun").string();
  return path;
}

std::string working_folder(const RunRequest& request) {
  if (!request.folder.empty()) return request.folder;
  return sandbox().bwrap.empty() ? request.scratch : kPrivateFolder;
}

const Sandbox& sandbox() {
  static const Sandbox found = [] {
    const char* off = std::getenv("RASTERCLASS_NO_SANDBOX");
    if (off && std::string(off) == "1") return Sandbox{"", "RASTERCLASS_NO_SANDBOX=1 asks for runs without it"};
    std::string bwrap;
    for (const char* path : {"/usr/bin/bwrap", "/bin/bwrap"}) {
      if (bwrap.empty() && access(path, X_OK) == 0) bwrap = path;
    }
    if (bwrap.empty()) return Sandbox{"", "bubblewrap is not installed"};
    // a sandbox as a run has it, private folder included, running nothing
    RunRequest probe;
    probe.argv = {"/bin/true"};
    probe.single_process = true;
    probe.limits.real_seconds = kCollectSeconds;
    const RunResult tried = run_with(probe, bwrap);
    if (!tried.exited || tried.exit_code != 0) {
      return Sandbox{"", "bubblewrap cannot make a sandbox here: " +
                             (tried.failure.empty() ? "the command ended with " + std::to_string(tried.exit_code)
                                                    : tried.failure)};
    }
    return Sandbox{bwrap, ""};
  }();
  return found;
}

RunResult run_limited(const RunRequest& request) { return run_with(request, sandbox().bwrap); }

std::string signal_description(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  const std::string name = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
  const char* description = sigdescr_np(signal);
  return description ? name + " (" + description + ")" : name;
}

}  // namespace rc::check
