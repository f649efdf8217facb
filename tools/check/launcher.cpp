// rcrun: starts one command for the checker and reports how it ended,
// from inside the sandbox where there is one. It makes the command's
// folder (a private one of bounded size and number of files, where asked),
// copies the inputs in, starts the command under its limits, kills it and
// everything it started at the real-time limit, and only then takes the
// files the checker asked for out of the folder: regular files only, of
// bounded size, opened without following links. What it takes and how the
// command ended go to the checker through descriptor 3 (run_channel.h);
// the command never holds that descriptor.
//   rcrun --folder DIR [--private MB FILES] [--copy FILE]... [--take NAME:BYTES]...
//         [--pictures NAME:BYTES:COUNT] [--single-process] --real-seconds S
//         --cpu-seconds N --memory-mb M --file-mb F --processes P -- COMMAND...
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/capability.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "run_channel.h"

extern char** environ;

namespace {

namespace channel = rc::check::channel;

constexpr long kMegabyte = 1024L * 1024L;
// How often the launcher looks whether the command has ended, in nanoseconds.
constexpr long kPollNanoseconds = 2'000'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;
// The exit code of a child whose exec failed, as shells use it.
constexpr int kExecFailed = 127;
// How much of a file is copied at a time, in bytes.
constexpr size_t kCopyChunk = 65536;
// Where the command's standard input comes from.
constexpr char kNoInput[] = "/dev/null";

// What the checker asked for.
struct Settings {
  std::string folder;
  std::vector<long> private_folder;  // its size in MB and its most files, or empty
  std::vector<std::string> copies;
  std::vector<std::string> takes;    // NAME:BYTES
  std::string pictures;              // NAME:BYTES:COUNT
  bool single_process = false;
  double real_seconds = 0;
  int cpu_seconds = 0;
  int memory_mb = 0;
  int file_mb = 0;
  long processes = 0;
  std::vector<std::string> command;
};

// Writes the whole text to the checker; a checker that has gone leaves
// nothing to report to.
void send(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(channel::kDescriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) _exit(1);
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void send_line(const std::string& line) {
  const std::string text = line + "\n";
  send(text.data(), text.size());
}

// Says that the command could not be started, and ends.
[[noreturn]] void fail(const std::string& reason) {
  send_line(std::string(channel::kFailed) + " " + reason);
  _exit(0);
}

// Nanoseconds on the monotonic clock.
long now_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kNanosecondsPerSecond + now.tv_nsec;
}

// Sets one limit, soft and hard.
void set_limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  setrlimit(resource, &limit);
}

// Gives up every capability, for good: the launcher needs one only to
// mount the private folder, and what it starts is given none, even where
// it runs as root (no new privileges, so an exec grants none either).
void drop_capabilities() {
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
    prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);  // refused where the launcher may not: the sets below hold
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  syscall(SYS_capset, &header, data);
}

// Lets the command start no process and signal none but itself, nor hold
// memory outside its limits as files of no folder: a fork bomb fails at
// its first fork, and nothing it does reaches the checker or another run.
// Its threads it may start (a clone that shares the process).
bool forbid_processes() {
  const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return false;
  const uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
  const auto self = static_cast<scmp_datum_t>(getpid());
  bool added = true;
  const auto rule = [&](uint32_t action, int call, auto... conditions) {
    added = added && seccomp_rule_add(filter, action, call, sizeof...(conditions), conditions...) == 0;
  };
  rule(refuse, SCMP_SYS(fork));
  rule(refuse, SCMP_SYS(vfork));
  rule(refuse, SCMP_SYS(clone), SCMP_A0_64(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
  // clone3's flags lie in memory a filter cannot read; the C library then
  // starts its threads by clone
  rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
  for (const int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)}) {
    rule(refuse, call, SCMP_A0_32(SCMP_CMP_NE, self, 0));  // the second datum serves only masked comparisons
  }
  for (const int call : {SCMP_SYS(tkill), SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_send_signal), SCMP_SYS(ptrace),
                         SCMP_SYS(process_vm_writev), SCMP_SYS(memfd_create), SCMP_SYS(shmget)}) {
    rule(refuse, call);
  }
  added = added && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return added;
}

// Kills every child of the launcher that has not ended, the orphans of the
// command included (they come to the launcher as the subreaper), and reaps
// them all.
void kill_children() {
  const std::string list = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  for (;;) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    bool found = false;
    std::ifstream children(list);
    for (pid_t pid; children >> pid;) {
      kill(pid, SIGKILL);
      found = true;
    }
    if (!found && waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) break;
    const timespec pause{0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
}

// Copies everything readable from one descriptor to another.
bool copy_all(int from, int to) {
  std::vector<char> buffer(kCopyChunk);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (written <= 0) return false;
      done += written;
    }
  }
}

// Sends the first `size` bytes of a file to the checker: copied by the
// kernel where it can, else read here. Nothing runs any more that could
// shorten the file, but should it end early, zeros stand for the rest, so
// that the record holds what it announced.
void send_file(int file, long size) {
  bool by_kernel = true;
  std::vector<char> buffer;
  while (size > 0) {
    if (by_kernel) {
      const ssize_t sent = sendfile(channel::kDescriptor, file, nullptr, static_cast<size_t>(size));
      if (sent < 0 && errno == EINTR) continue;
      if (sent > 0) {
        size -= sent;
        continue;
      }
      if (sent < 0 && errno != EINVAL && errno != ENOSYS) _exit(1);  // the checker went away
      by_kernel = false;
    }
    buffer.resize(kCopyChunk);
    const size_t part = static_cast<size_t>(std::min<long>(size, kCopyChunk));
    ssize_t got = read(file, buffer.data(), part);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      std::fill(buffer.begin(), buffer.end(), '\0');
      got = static_cast<ssize_t>(part);
    }
    send(buffer.data(), static_cast<size_t>(got));
    size -= got;
  }
}

// The word for what a file is when it is not a regular file, or null.
const char* odd_kind(mode_t mode) {
  if (S_ISLNK(mode)) return channel::kLink;
  if (S_ISFIFO(mode)) return channel::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return channel::kDevice;
  if (S_ISSOCK(mode)) return channel::kSocket;
  if (S_ISDIR(mode)) return channel::kFolder;
  return nullptr;
}

// Sends the file `name` of the folder `folder` as `shown`, when it is a
// regular file: its first `limit` bytes where `cut`, else the whole file
// unless it is larger. Whatever else it is, a record says so.
void take_file(int folder, const std::string& name, const std::string& shown, long limit, bool cut) {
  const auto left = [&](const char* kind) { send_line(std::string(channel::kLeft) + " " + shown + " " + kind); };
  struct stat status{};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return left(channel::kMissing);
  if (const char* kind = odd_kind(status.st_mode)) return left(kind);
  // nothing the command started runs any more, but the file is opened as
  // what it was found to be, never through a link nor waiting on a pipe
  const int file = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0 || fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (file >= 0) close(file);
    return left(channel::kMissing);
  }
  if (status.st_size > limit && !cut) {
    close(file);
    return left(channel::kLarge);
  }
  const long size = std::min<long>(status.st_size, limit);
  send_line(std::string(channel::kFile) + " " + shown + " " + std::to_string(size));
  send_file(file, size);
  close(file);
}

// True for a snapshot's name: digits, then ".png".
bool picture_name(const std::string& name) {
  const auto dot = name.find('.');
  return dot > 0 && dot != std::string::npos && name.substr(dot) == ".png" &&
         std::all_of(name.begin(), name.begin() + static_cast<long>(dot), [](char c) { return c >= '0' && c <= '9'; });
}

// Sends the pictures of the subfolder `name`, each of at most `limit`
// bytes, unless there are more than `count` of them.
void take_pictures(int folder, const std::string& name, long limit, long count) {
  const auto left = [&](const char* kind) { send_line(std::string(channel::kLeft) + " " + name + " " + kind); };
  struct stat status{};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return left(channel::kMissing);
  if (!S_ISDIR(status.st_mode)) {
    const char* kind = odd_kind(status.st_mode);
    return left(kind ? kind : channel::kNotFolder);
  }
  const int pictures = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (pictures < 0) return left(channel::kMissing);
  DIR* listing = fdopendir(dup(pictures));
  std::vector<std::string> names;
  bool many = false;
  while (listing && !many) {
    const dirent* entry = readdir(listing);
    if (!entry) break;
    if (!picture_name(entry->d_name)) continue;
    names.emplace_back(entry->d_name);
    many = static_cast<long>(names.size()) > count;
  }
  if (listing) closedir(listing);
  if (many) {
    close(pictures);
    return left(channel::kMany);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& picture : names) take_file(pictures, picture, name + "/" + picture, limit, false);
  close(pictures);
}

// Splits NAME:NUMBER:NUMBER... at its colons.
std::vector<std::string> colon_fields(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1) fields.push_back(text.substr(from, at - from));
  fields.push_back(text.substr(from));
  return fields;
}

// Makes the folder, private where asked, and fills it with the inputs;
// returns its descriptor.
int make_folder(const Settings& settings) {
  if (!settings.private_folder.empty()) {
    const std::string options = "size=" + std::to_string(settings.private_folder[0] * kMegabyte) +
                                ",nr_inodes=" + std::to_string(settings.private_folder[1]) + ",mode=0755";
    if (mount("tmpfs", settings.folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      fail("cannot mount the run's private folder: " + std::string(std::strerror(errno)));
    }
  }
  drop_capabilities();
  const int folder = open(settings.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || chdir(settings.folder.c_str()) != 0) {
    fail("cannot enter " + settings.folder + ": " + std::strerror(errno));
  }
  for (const std::string& input : settings.copies) {
    const std::string name = input.substr(input.rfind('/') + 1);
    const int from = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    const bool copied = from >= 0 && to >= 0 && copy_all(from, to);
    if (from >= 0) close(from);
    if (to >= 0) close(to);
    if (!copied) fail("cannot copy " + input + " into the run's folder: " + std::strerror(errno));
  }
  return folder;
}

// Starts the command with standard output and error into the folder's
// files, under the limits; fails when it cannot be started.
pid_t start(const Settings& settings, int folder) {
  const int output = openat(folder, channel::kStdout, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int error = openat(folder, channel::kStderr, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int input = open(kNoInput, O_RDONLY | O_CLOEXEC);
  int exec_failure[2];
  if (output < 0 || error < 0 || input < 0 || pipe2(exec_failure, O_CLOEXEC) != 0) {
    fail("cannot open the run's output files: " + std::string(std::strerror(errno)));
  }
  std::vector<char*> argv;
  for (const std::string& word : settings.command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_DFL);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(error, STDERR_FILENO);
    // no descriptor but these three reaches the command, whatever the
    // sandbox or the checker left open
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    set_limit(RLIMIT_CPU, static_cast<rlim_t>(settings.cpu_seconds));
    set_limit(RLIMIT_AS, static_cast<rlim_t>(settings.memory_mb) * kMegabyte);
    set_limit(RLIMIT_FSIZE, static_cast<rlim_t>(settings.file_mb) * kMegabyte);
    set_limit(RLIMIT_NPROC, static_cast<rlim_t>(settings.processes));
    set_limit(RLIMIT_CORE, 0);
    int reason = 0;
    if (settings.single_process && !forbid_processes()) reason = EPERM;
    if (reason == 0) {
      execve(argv[0], argv.data(), environ);
      reason = errno;
    }
    if (write(exec_failure[1], &reason, sizeof reason) != sizeof reason) _exit(kExecFailed);
    _exit(kExecFailed);
  }
  close(output);
  close(error);
  close(input);
  close(exec_failure[1]);
  if (child < 0) fail("cannot start " + settings.command.front() + ": " + std::strerror(errno));
  int reason = 0;
  ssize_t got;
  while ((got = read(exec_failure[0], &reason, sizeof reason)) < 0 && errno == EINTR) {
  }
  close(exec_failure[0]);
  if (got == sizeof reason) {
    waitpid(child, nullptr, 0);
    fail("cannot start " + settings.command.front() + ": " + std::strerror(reason));
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);  // a checker that went away ends the launcher at its next record
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // nothing it starts may read its descriptors through /proc, nor trace it
  prctl(PR_SET_DUMPABLE, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  if (fcntl(channel::kDescriptor, F_SETFD, FD_CLOEXEC) != 0) return 1;

  CLI::App app{"Starts a command of the checker's and reports on it through descriptor 3"};
  Settings settings;
  app.add_option("--folder", settings.folder, "the command's folder, its working directory")->required();
  app.add_option("--private", settings.private_folder, "MB FILES: a private folder of this size and number of files")
      ->expected(2);
  app.add_option("--copy", settings.copies, "files copied into the folder");
  app.add_option("--take", settings.takes, "NAME:BYTES: a file taken out of the folder at the end, at most BYTES");
  app.add_option("--pictures", settings.pictures, "NAME:BYTES:COUNT: the snapshots of a subfolder, taken out");
  app.add_flag("--single-process", settings.single_process, "the command may start no process");
  app.add_option("--real-seconds", settings.real_seconds)->required();
  app.add_option("--cpu-seconds", settings.cpu_seconds)->required();
  app.add_option("--memory-mb", settings.memory_mb)->required();
  app.add_option("--file-mb", settings.file_mb)->required();
  app.add_option("--processes", settings.processes)->required();
  app.add_option("command", settings.command)->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    fail("bad launcher arguments: " + std::string(failure.what()));
  }

  const int folder = make_folder(settings);
  const long started = now_nanoseconds();
  const pid_t child = start(settings, folder);
  const long deadline = started + static_cast<long>(settings.real_seconds * kNanosecondsPerSecond);
  int status = 0;
  bool timed_out = false;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) break;
    if (now_nanoseconds() > deadline) {
      kill(-child, SIGKILL);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      timed_out = true;
      break;
    }
    const timespec pause{0, kPollNanoseconds};
    nanosleep(&pause, nullptr);
  }
  const long taken = now_nanoseconds() - started;
  kill(-child, SIGKILL);  // whatever it started in its group
  kill_children();

  // a private folder the command filled explains why its files end early
  struct statvfs room{};
  if (!settings.private_folder.empty() && fstatvfs(folder, &room) == 0) {
    if (room.f_bavail == 0) send_line(std::string(channel::kFull) + " " + channel::kBytes);
    if (room.f_favail == 0) send_line(std::string(channel::kFull) + " " + channel::kFiles);
  }
  take_file(folder, channel::kStdout, channel::kStdout, channel::kTextBytes, true);
  take_file(folder, channel::kStderr, channel::kStderr, channel::kTextBytes, true);
  for (const std::string& take : settings.takes) {
    const std::vector<std::string> fields = colon_fields(take);
    if (fields.size() == 2) take_file(folder, fields[0], fields[0], std::atol(fields[1].c_str()), false);
  }
  if (!settings.pictures.empty()) {
    const std::vector<std::string> fields = colon_fields(settings.pictures);
    if (fields.size() == 3) take_pictures(folder, fields[0], std::atol(fields[1].c_str()), std::atol(fields[2].c_str()));
  }
  send_line(std::string(channel::kEnd) + " " + std::to_string(status) + " " + (timed_out ? "1" : "0") + " " +
            std::to_string(taken));
  return 0;
}
