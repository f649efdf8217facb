// The fixture of the window tests: a virtual display of the test's own, a
// fresh folder named after the test, and the programs started on that
// display in a window at scale 1, their trace in the folder, as a person
// would start them on a desktop.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xdisplay.h"

namespace rc::test {

class WindowRun : public ::testing::Test {
 protected:
  // How long a window may take to appear, and a run to end or a call to
  // come into its trace once it is due.
  static constexpr Milliseconds kWindowTimeout{5000};
  static constexpr Milliseconds kEndTimeout{5000};

  // Skips the test where no virtual display could be started; makes the
  // test's folder.
  void SetUp() override;

  // Starts build/bin/<program> with these arguments in a window at scale 1
  // on the test's display, tracing into trace_.
  RunningProgram start(const std::string& program, std::vector<std::string> args = {});

  // The window titled `title`, waited for; 0, and a failure, when none came.
  WindowId window_of(const std::string& title);

  // Waits until the trace holds the call `call`, named alone ("writetext")
  // or with its arguments ("delay 1000"); false when the time is up first.
  bool wait_for_call(const std::string& call);

  // Waits until the window's title as desktops read it (_NET_WM_NAME) is
  // `title`; false, with a failure naming the last title, when the time is up first.
  bool wait_for_title(WindowId window, const std::string& title, Milliseconds timeout = kWindowTimeout);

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
