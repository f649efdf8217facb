// Faults that a run on the terminal or headless must end cleanly from: the
// user's Ctrl+C, standard input that ends, pictures that cannot be written,
// a key script with a name it does not know. Each ends with the exit code
// that the README gives, and a terminal is left as it was found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "options.h"
#include "program.h"
#include "support/case_names.h"
#include "support/programs.h"

extern char** environ;

namespace rc::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// How long a run may take to show its prompt, or to end once told to.
constexpr std::chrono::milliseconds kTimeout{5000};

// The program's executable, as run_program runs it.
std::string binary(const std::string& program) { return std::string(RASTERCLASS_BIN_DIR) + "/" + program; }

// Reads `fd` until what came contains `text`, the input ends or the time is
// up; gives all that came.
std::string read_until(int fd, const std::string& text) {
  std::string seen;
  const auto end = Clock::now() + kTimeout;
  const int kPollMs = 50;
  while (seen.find(text) == std::string::npos && Clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, kPollMs) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, n);
  }
  return seen;
}

// Waits for the process to end and gives its exit code as a shell reports
// it; nothing when it still runs after the timeout, and then it is killed.
std::optional<int> wait_for_end(pid_t pid) {
  const auto end = Clock::now() + kTimeout;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return exit_code_of(status);
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

// --- a terminal of the program's own ---

// A pseudo-terminal whose both sides the test holds: the program gets the
// terminal side as its controlling terminal, the test types on the other.
struct PseudoTerminal {
  int master = -1, terminal = -1;
  PseudoTerminal() { openpty(&master, &terminal, nullptr, nullptr, nullptr); }
  ~PseudoTerminal() {
    if (master >= 0) close(master);
    if (terminal >= 0) close(terminal);
  }
  // The terminal's settings now.
  termios mode() const {
    termios settings{};
    tcgetattr(terminal, &settings);
    return settings;
  }
};

// Whether two settings are the same in everything a program may change.
bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Starts the program on the terminal back-end in a session of its own with
// `tty` as its controlling terminal, as a shell starts it, so Ctrl+C typed
// there reaches it as SIGINT.
pid_t start_on_terminal(const std::string& program, PseudoTerminal& tty) {
  const std::string path = binary(program);
  const pid_t pid = fork();
  if (pid == 0) {
    close(tty.master);
    if (login_tty(tty.terminal) == 0)
      execl(path.c_str(), path.c_str(), "--backend", "terminal", static_cast<char*>(nullptr));
    const int kCannotRun = 127;
    _exit(kCannotRun);
  }
  return pid;
}

// What is typed once the run has asked, and how the run ends.
struct TerminalCase {
  const char* name;
  const char* program;
  const char* prompt;  // the last output before it waits
  const char* typed;
  int exit_code;
};
void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.name; }

constexpr char kCtrlC[] = "\x03";
// the graphics cannot start on a terminal, so rasterfill halts after a key
const char* const kRasterfillPrompt = "Press any key to halt:";
const char* const kPivotturnPrompt = "(наглядней - 200,280)";

const TerminalCase kTerminalCases[] = {
    {"CtrlCAtAKeyWait", "rasterfill", kRasterfillPrompt, kCtrlC, kExitInterrupted},
    {"CtrlCInTheMiddleOfALine", "pivotturn", kPivotturnPrompt, "200 2\x03", kExitInterrupted},
    {"RuntimeError", "pivotturn", kPivotturnPrompt, "abc\r", 106},
    {"NormalEnd", "rasterfill", kRasterfillPrompt, "x", 1},
};

class TerminalEnd : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalEnd, LeavesTheTerminalAsItWas) {
  const TerminalCase& c = GetParam();
  PseudoTerminal tty;
  ASSERT_GE(tty.master, 0) << "no pseudo-terminal: " << std::strerror(errno);
  const termios before = tty.mode();
  const pid_t pid = start_on_terminal(c.program, tty);
  ASSERT_GT(pid, 0) << std::strerror(errno);
  EXPECT_THAT(read_until(tty.master, c.prompt), HasSubstr(c.prompt));
  // raw while the program runs: keys one at a time, not echoed by the terminal
  EXPECT_EQ(tty.mode().c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(write(tty.master, c.typed, std::strlen(c.typed)), static_cast<ssize_t>(std::strlen(c.typed)));
  EXPECT_EQ(wait_for_end(pid), c.exit_code);
  EXPECT_TRUE(same_mode(tty.mode(), before));
}

INSTANTIATE_TEST_SUITE_P(Fault, TerminalEnd, ::testing::ValuesIn(kTerminalCases), CaseName{});

// Headless, SIGINT ends a run that waits on standard input as Ctrl+C ends
// one on the terminal.
TEST(Fault, SigintEndsAHeadlessRunWaitingForInput) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t pid = spawn_process({binary("polyfill"), "--headless"}, environ, {in[0], out[1], STDERR_FILENO});
  close(in[0]);
  close(out[1]);
  const std::string kPrompt = "Введите кол-во рёбер в фигуре\n";
  EXPECT_THAT(read_until(out[0], kPrompt), HasSubstr(kPrompt));
  kill(pid, SIGINT);
  EXPECT_EQ(wait_for_end(pid), kExitInterrupted);
  close(in[1]);
  close(out[0]);
}

// --- standard input that ends ---

// How standard input is given: the shell's redirection.
struct InputEnd {
  const char* name;
  const char* redirection;
};
void PrintTo(const InputEnd& end, std::ostream* out) { *out << end.name; }

const InputEnd kInputEnds[] = {
    {"PipeThatIsClosed", ""},  // run_command's pipe, closed with nothing written
    {"NullDevice", "</dev/null"},
    {"NoStandardInputAtAll", "<&-"},
};

class InputEnds : public ::testing::TestWithParam<std::tuple<const char*, InputEnd>> {};

// A headless run takes its keys from standard input: when it ends, the
// first key wait (rasterfill's) or line (polyfill's) ends the run.
TEST_P(InputEnds, EndsAHeadlessRunAtItsNextWait) {
  const auto& [program, end] = GetParam();
  const ProgramResult result =
      run_command({"/bin/sh", "-c", std::string("exec \"$0\" --headless ") + end.redirection, binary(program)}, environ);
  EXPECT_EQ(result.exit_code, kExitNoKeysLeft) << result.err;
  EXPECT_THAT(result.err, HasSubstr("no key is left to press"));
}

INSTANTIATE_TEST_SUITE_P(Fault, InputEnds,
                         ::testing::Combine(::testing::Values("rasterfill", "polyfill"), ::testing::ValuesIn(kInputEnds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// --- pictures that cannot be written ---

struct UnwritableCase {
  const char* name;
  const char* option;
  // Makes, in the test's folder, what cannot be written; gives the option's value.
  std::string (*target)(const std::string& folder);
  const char* message;
};
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

// A GIF file that cannot even be made is record_test's.
const UnwritableCase kUnwritable[] = {
    {"SnapshotFolderIsAFile", "--snapshot-dir",
     [](const std::string& folder) {
       const std::string file = folder + "/file";
       std::ofstream{file};
       return file;
     },
     "cannot make the snapshot folder"},
    // even for a user whom no permission stops, a folder where a file should go
    {"TwoSnapshotsAreFolders", "--snapshot-dir",
     [](const std::string& folder) {
       for (const char* name : {"001.png", "002.png"}) std::filesystem::create_directories(folder + "/" + name);
       return folder;
     },
     "cannot write"},
    {"RecordingOnAFullDevice", "--record", [](const std::string&) { return std::string("/dev/full"); },
     "cannot record to /dev/full"},
};

class Unwritable : public ::testing::TestWithParam<UnwritableCase> {};

// The run goes on as without the option, with one line on standard error.
TEST_P(Unwritable, IsReportedOnceAndTheRunGoesOn) {
  const UnwritableCase& c = GetParam();
  const std::vector<std::string> run = {"--headless", "--keys", "xxx"};
  std::vector<std::string> args = run;
  args.insert(args.end(), {c.option, c.target(fresh_folder(std::string("unwritable-") + c.name))});
  const ProgramResult plain = run_program("rasterfill", run);
  const ProgramResult result = run_program("rasterfill", args);
  EXPECT_EQ(result.exit_code, plain.exit_code);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_THAT(result.err, ::testing::StartsWith("rasterfill: "));
  EXPECT_THAT(result.err, HasSubstr(c.message));
}

INSTANTIATE_TEST_SUITE_P(Fault, Unwritable, ::testing::ValuesIn(kUnwritable), CaseName{});

// --- key scripts ---

// A dialogue is not begun: the script is read whole before the program starts.
TEST(Fault, UnknownKeyNameStopsADialogueBeforeItAsks) {
  const ProgramResult result = run_program("pivotturn", {"--headless", "--keys", "200 280{Entre}90{Enter}"});
  EXPECT_EQ(result.exit_code, kExitUsage);
  EXPECT_THAT(result.err, HasSubstr("unknown key name {Entre}"));
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace rc::test
