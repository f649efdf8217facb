// The fixture of the window tests: a virtual display of the test's own, a
// fresh folder named after the test, and the programs started on that
// display in a window at scale 1, their trace in the folder, as a person
// would start them on a desktop.
//
// Every wait here is for an event (a window, a title, a picture, a call in
// the trace, a message, an end) and gives up only when the run is taken
// for hung (kHangTimeout): what a test asserts is the program's time, the
// order of events and what they hold, never how quickly they came.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/programs.h"
#include "support/xdisplay.h"

namespace rc::test {

// How often a wait looks again at what it waits for.
constexpr Milliseconds kPollInterval{20};

// Looks, kPollInterval apart, until `done` holds; false when the run is
// taken for hung first.
template <class Done>
bool poll_until(Done&& done) {
  const auto end = std::chrono::steady_clock::now() + kHangTimeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

class WindowRun : public ::testing::Test {
 protected:
  // Skips the test where no virtual display could be started; makes the
  // test's folder.
  void SetUp() override;

  // Starts build/bin/<program> with these arguments in a window at scale 1
  // on the test's display, without the source panel unless they ask for
  // it, tracing into trace_.
  RunningProgram start(const std::string& program, std::vector<std::string> args = {});

  // The window of `program`, titled with its name alone or with the state
  // it shows, waited for; 0, and a failure, when none came.
  WindowId window_of(const std::string& program);

  // Waits until the trace holds the call `call`, named alone ("writetext")
  // or with its arguments ("delay 1000"); false when none came.
  bool wait_for_call(const std::string& call);

  // Waits until the trace's lines, read again as they grow, satisfy
  // `done`; gives them then, or as they last stood, with a failure saying
  // what never came (`what`).
  std::vector<std::string> wait_for_trace(const std::function<bool(const std::vector<std::string>&)>& done,
                                          const std::string& what);

  // Waits until the window's title as desktops read it (_NET_WM_NAME) is
  // `title`; false, with a failure naming the last title, when it never is.
  bool wait_for_title(WindowId window, const std::string& title);

  // Waits until the program has written `text` to its standard error, as
  // the window does once what it reports is done (a file written, a key
  // dropped); gives all it wrote by then, and a failure when it never came.
  std::string wait_for_message(const RunningProgram& program, const std::string& text);

  // What the window shows once `ready` says it is what the test waits for,
  // or the last capture when that never comes.
  Capture capture_when(WindowId window, const std::function<bool(const Capture&)>& ready);

  // Ends a run as the user may at any time, by closing its window, and
  // expects it to end as an interrupted run does.
  void close_and_wait(RunningProgram& program, WindowId window);

  // Where a run's snapshots go when a test asks for them (--snapshot-dir).
  std::string snapshots() const { return folder_ + "/snapshots"; }

  VirtualDisplay display_;
  std::string folder_;
  // The trace of the runs start() makes: trace.txt in the folder, unless a
  // test names another file (a pipe, say) before it starts one.
  std::string trace_;
};

}  // namespace rc::test
