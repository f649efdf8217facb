/*
 * Runs programs on a virtual X display and watches them from outside. SetUp() settles the folder
 * and trace path, start() launches a program writing that trace, and window_of() yields the id
 * that the title, capture and close calls take. The trace waits reread the whole file at each
 * look, so calls made before the wait began count too.
 */
#include "support/window_fixture.h"

#include <optional>

#include "program.h"
#include "support/trace.h"

namespace rc::test {

void WindowRun::SetUp() {
  // The skip returns from SetUp() here, so folder_ and trace_ stay empty.
  if (!display_.available()) GTEST_SKIP() << "no virtual display: " << display_.reason();
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = fresh_folder("window-" + std::string(test->test_suite_name()) + "-" + test->name());
  trace_ = folder_ + "/trace.txt";
}

RunningProgram WindowRun::start(const std::string& program, std::vector<std::string> args) {
  args = window_run_args(std::move(args));
  args.insert(args.end(), {"--trace", trace_});
  return RunningProgram(program, args, display_.name());
}

WindowId WindowRun::window_of(const std::string& program) {
  const auto window = find_window(display_, program, kHangTimeout);
  EXPECT_TRUE(window) << "no window of " << program;
  // The failure above is not fatal, so the caller carries on with 0.
  return window.value_or(0);
}

bool WindowRun::wait_for_call(const std::string& call) {
  return poll_until([&] {
    // The added space ends the match at a whole word: "delay 10" accepts "delay 10 -> 1" but not
    // "delay 1000".
    for (const std::string& traced : trace_calls(trace_))
      if (traced == call || traced.starts_with(call + " ")) return true;
    return false;
  });
}

std::vector<std::string> WindowRun::wait_for_trace(const std::function<bool(const std::vector<std::string>&)>& done,
                                                   const std::string& what) {
  std::vector<std::string> lines;
  if (!poll_until([&] { return done(lines = trace_lines(trace_)); }))
    ADD_FAILURE() << "the trace never showed " << what << "; its last line: "
                  << (lines.empty() ? "(none)" : lines.back());
  return lines;
}

bool WindowRun::wait_for_title(WindowId window, const std::string& title) {
  std::optional<std::string> shown;
  // A missing title equals no string, so the wait goes on until the property appears.
  if (poll_until([&] { return (shown = window_title(display_, window)) == title; })) return true;
  ADD_FAILURE() << "the title is \"" << shown.value_or("(none)") << "\", not \"" << title << "\"";
  return false;
}

std::string WindowRun::wait_for_message(const RunningProgram& program, const std::string& text) {
  std::string written;
  if (!poll_until([&] { return (written = program.err()).find(text) != std::string::npos; }))
    ADD_FAILURE() << "the program never wrote \"" << text << "\"; it wrote: " << written;
  return written;
}

Capture WindowRun::capture_when(WindowId window, const std::function<bool(const Capture&)>& ready) {
  Capture shown;
  // Running out of time records no failure here; an exception from capture_window ends the wait at
  // once.
  poll_until([&] { return ready(shown = capture_window(display_, window)); });
  return shown;
}

void WindowRun::close_and_wait(RunningProgram& program, WindowId window) {
  close_window(display_, window);
  // A hang gives an empty optional, which differs from the expected code and so fails too.
  EXPECT_EQ(program.wait(kHangTimeout), kExitInterrupted) << program.err();
}

}  // namespace rc::test
