#include "support/window_fixture.h"

#include <chrono>
#include <optional>
#include <thread>

#include "program.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {

namespace {

// How often a wait reads the trace, or the title, again.
constexpr Milliseconds kPollInterval{20};

}  // namespace

void WindowRun::SetUp() {
  if (!display_.available()) GTEST_SKIP() << "no virtual display: " << display_.reason();
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = fresh_folder("window-" + std::string(test->test_suite_name()) + "-" + test->name());
  trace_ = folder_ + "/trace.txt";
}

RunningProgram WindowRun::start(const std::string& program, std::vector<std::string> args) {
  args.insert(args.end(), {"--backend", "window", "--scale", "1", "--trace", trace_});
  return RunningProgram(program, args, display_.name());
}

WindowId WindowRun::window_of(const std::string& title) {
  const auto window = find_window(display_, title, kWindowTimeout);
  EXPECT_TRUE(window) << "no window titled " << title;
  return window.value_or(0);
}

bool WindowRun::wait_for_call(const std::string& call) {
  const auto end = std::chrono::steady_clock::now() + kEndTimeout;
  while (std::chrono::steady_clock::now() < end) {
    for (const std::string& traced : trace_calls(trace_))
      if (traced == call || traced.starts_with(call + " ")) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

bool WindowRun::wait_for_title(WindowId window, const std::string& title, Milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::optional<std::string> shown;
  while (std::chrono::steady_clock::now() < end) {
    shown = window_title(display_, window);
    if (shown == title) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  ADD_FAILURE() << "the title is \"" << shown.value_or("(none)") << "\", not \"" << title << "\"";
  return false;
}

void WindowRun::close_and_wait(RunningProgram& program, WindowId window) {
  close_window(display_, window);
  EXPECT_EQ(program.wait(kEndTimeout), kExitInterrupted) << program.err();
}

}  // namespace rc::test
