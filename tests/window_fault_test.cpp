// The window's faults: closed while the program waits for a key, for a
// line or inside a delay, or while it is busy in a fill that never waits;
// taken away from outside; and a key script with a name it does not know.
// Each run ends at once, with the code that the README gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "options.h"
#include "program.h"
#include "support/case_names.h"
#include "support/programs.h"
#include "support/window_fixture.h"
#include "support/xdisplay.h"

namespace rc::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using WindowFault = WindowRun;

// A wait of the program's, and how to bring the program to it.
struct WaitCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> keys;  // typed once the window is there
  const char* waiting;            // in the trace once the program waits
};
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

const WaitCase kWaits[] = {
    // the prompt comes just before the key wait, after the triangle's
    // delays, which a faster clock hurries
    {"AKey", "rasterfill", {"--speed", "100"}, {}, "writetext"},
    {"ALine", "polyfill", {}, {}, "writeline"},
    // Enter starts the turning, a frame a second
    {"ADelay", "wirespin", {}, {"Return"}, "delay 1000"},
};

class ClosedWhileWaitingFor : public WindowFault, public ::testing::WithParamInterface<WaitCase> {};

// The trace is written out as each wait begins, so the close comes while
// the program waits.
TEST_P(ClosedWhileWaitingFor, EndsTheRunThroughTheWait) {
  const WaitCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--snapshot-dir", snapshots()});
  RunningProgram program = start(c.program, args);
  const auto window = find_window(display_, c.program, kWindowTimeout);
  ASSERT_TRUE(window) << "no window; " << program.err();
  if (!c.keys.empty()) press_keys(display_, *window, c.keys);
  ASSERT_TRUE(wait_for_call(c.waiting)) << program.err();
  close_and_wait(program, *window);
  // the wait itself ended the run, within the grace: the snapshot at the
  // wait's start and the one at the run's end were both written
  EXPECT_TRUE(std::filesystem::exists(snapshots() + "/002.png"));
}

INSTANTIATE_TEST_SUITE_P(Fault, ClosedWhileWaitingFor, ::testing::ValuesIn(kWaits), CaseName{});

// A window taken away from outside, and how.
struct LossCase {
  const char* name;
  const char* program;
  const char* waiting;  // in the trace once the program is where the case takes it
  void (*take_away)(const VirtualDisplay&, WindowId);
  const char* last_snapshot;  // written as the run finishes
};
void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

const LossCase kLosses[] = {
    // while the triangle fills the window presents a frame after frame,
    // whose requests about the window are the first to fail
    {"DestroyedWhileDrawing", "rasterfill", "delay", destroy_window, "001.png"},
    // waiting for a key nothing is presented: only the desktop's event tells
    {"DestroyedWhileWaitingForAKey", "keycodes", "outtextxy", destroy_window, "002.png"},
    // to the killed client the display is lost
    {"ClientKilledWhileDrawing", "rasterfill", "delay", kill_client, "001.png"},
    {"ClientKilledWhileWaitingForAKey", "keycodes", "outtextxy", kill_client, "002.png"},
};

class TakenAway : public WindowFault, public ::testing::WithParamInterface<LossCase> {};

// Not the X library's message and code 1: the run ends through the
// program's wait, as a close ends it, and writes its last snapshot.
TEST_P(TakenAway, EndsTheRunAsClosingTheWindowDoes) {
  const LossCase& c = GetParam();
  RunningProgram program = start(c.program, {"--snapshot-dir", snapshots()});
  const auto window = find_window(display_, c.program, kWindowTimeout);
  ASSERT_TRUE(window) << "no window; " << program.err();
  ASSERT_TRUE(wait_for_call(c.waiting)) << program.err();
  c.take_away(display_, *window);
  EXPECT_EQ(program.wait(kEndTimeout), kExitInterrupted) << program.err();
  EXPECT_THAT(program.err(), ::testing::Not(::testing::HasSubstr("X Error")));
  EXPECT_THAT(program.err(), ::testing::Not(::testing::HasSubstr("X connection")));
  EXPECT_TRUE(std::filesystem::exists(snapshots() + "/" + c.last_snapshot));
}

INSTANTIATE_TEST_SUITE_P(Fault, TakenAway, ::testing::ValuesIn(kLosses), CaseName{});

// rasterfill's third screen fills by spans with no wait at all. Its trace
// goes to a pipe that the test stops reading once the figure is drawn, so
// the fill is held in its middle however fast the machine, and only the
// close's grace can end it.
TEST_F(WindowFault, ClosedInTheMiddleOfAFillEndsAfterTheGrace) {
  trace_ = folder_ + "/trace.fifo";
  ASSERT_EQ(mkfifo(trace_.c_str(), 0600), 0) << std::strerror(errno);
  const int reader = open(trace_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  // two keys pass the first two screens, their delays a hundred times as fast
  RunningProgram program = start("rasterfill", {"--speed", "100", "--keys", "xx", "--snapshot-dir", snapshots()});
  // found by the title it has at that speed: the bare name stands only until the window shows its state
  const auto window = find_window(display_, "rasterfill - 100x", kWindowTimeout);
  ASSERT_TRUE(window) << "no window; " << program.err();

  // the figure's last arc is drawn just before the fill
  const std::string kLastArc = "ellipse 330 190 180 0 200 180";
  std::string traced;
  const auto end = Clock::now() + kEndTimeout;
  while (traced.find(kLastArc) == std::string::npos && Clock::now() < end) {
    pollfd ready{reader, POLLIN, 0};
    const int kPollMs = 20;
    if (poll(&ready, 1, kPollMs) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) traced.append(buffer, n);
  }
  ASSERT_NE(traced.find(kLastArc), std::string::npos) << program.err();

  close_and_wait(program, *window);
  // cut off in the fill: the screen's key wait, and its snapshot, never came
  EXPECT_TRUE(std::filesystem::exists(snapshots() + "/002.png"));
  EXPECT_FALSE(std::filesystem::exists(snapshots() + "/003.png"));
  close(reader);
}

// The script is read before the window opens, so none ever does.
TEST_F(WindowFault, UnknownKeyNameStopsTheRunBeforeAWindowOpens) {
  RunningProgram program = start("rasterfill", {"--keys", "x{Foo}", "--snapshot-dir", snapshots()});
  EXPECT_EQ(program.wait(kEndTimeout), kExitUsage);
  EXPECT_THAT(program.err(), ::testing::HasSubstr("unknown key name {Foo}"));
  EXPECT_FALSE(find_window(display_, "rasterfill", 500ms));
}

}  // namespace
}  // namespace rc::test
