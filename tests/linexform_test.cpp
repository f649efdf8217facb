// linexform end to end: one headless run of its eight screens, checked
// screen by screen from the call trace against the segments that the
// transformations must give on a 640 x 480 screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// The run as the trace shows it, times cut off and the queries of the
// screen's size left out: the start, then the calls of each screen up to
// and including the call that ends it (cleardevice or closegraph), then
// whatever follows the last screen.
struct TracedRun {
  std::string start;
  std::vector<std::vector<std::string>> screens;
  std::vector<std::string> after;
};

TracedRun read_run(const std::string& trace_path) {
  TracedRun run;
  bool closed = false;
  for (const std::string& call : trace_calls(trace_path)) {
    if (call.starts_with("getmax")) continue;
    if (run.start.empty()) {
      run.start = call;
      continue;
    }
    if (closed) {
      run.after.push_back(call);
      continue;
    }
    if (run.screens.empty() || run.screens.back().back() == "cleardevice") run.screens.emplace_back();
    run.screens.back().push_back(call);
    closed = call == "closegraph";
  }
  return run;
}

struct Screen {
  const char* caption;
  bool space;          // three axes from the origin instead of two across the screen
  const char* pivot;   // the marker drawn before the segments, or nullptr
  const char* green;   // the segment before the transformation
  const char* red;     // and after it
};

// Screen 4 turns about (100, 0), not its midpoint, and its caption is cut
// short at 64 characters; screen 5 marks its pivot (40, 60); the red end of
// screen 2 lies on the x axis, row 239; the segments of screens 6 and 7
// run parallel to the z axis, at 45 degrees.
const Screen kScreens[] = {
    {"поворот относительно начала координат", false, nullptr, "line 419 179 419 299", "line 392 148 433 261"},
    {"перемещение относительно начала координат", false, nullptr, "line 419 179 439 319", "line 449 99 469 239"},
    {"масштабирование", false, nullptr, "line 409 199 419 299", "line 499 159 519 359"},
    {"вращение прямой относительно ее центра  -перенос-вращение-перено", false, nullptr, "line 419 179 449 289",
     "line 412 179 455 285"},
    {"вращение прямой относительно точки -перенос-вращение-перенос", false, "putpixel 359 179 15",
     "line 409 179 429 299", "line 409 173 443 290"},
    {"Перемещение прямой", true, nullptr, "line 469 139 319 289", "line 469 239 319 389"},
    {"Масштабирование", true, nullptr, "line 469 139 319 289", "line 394 189 319 264"},
    {"поворот прямой относительно оси Z", true, nullptr, "line 419 289 419 139", "line 417 315 443 167"},
};

// Caption in white, axes in magenta, the pivot, green segment, red
// segment, one key; the last screen leaves graphics, the others clear.
std::vector<std::string> expected_calls(const Screen& screen, bool last) {
  std::vector<std::string> calls = {"setcolor 15", "outtextxy 50 50 \"" + std::string(screen.caption) + "\"",
                                    "setcolor 5"};
  // the y axis of space ends one row above the screen, where it is clipped
  if (screen.space) calls.insert(calls.end(), {"line 319 239 639 239", "line 319 239 319 -1", "line 319 239 119 439"});
  else calls.insert(calls.end(), {"line 0 239 639 239", "line 319 0 319 479"});
  if (screen.pivot) calls.push_back(screen.pivot);
  calls.insert(calls.end(), {"setcolor 2", screen.green, "setcolor 4", screen.red, "getch -> 120",
                             last ? "closegraph" : "cleardevice"});
  return calls;
}

TEST(Run, DrawsEveryScreensCaptionAxesAndSegments) {
  const std::string folder = fresh_folder("linexform");
  const ProgramResult result = run_program(
      "linexform", {"--headless", "--keys", std::string(std::size(kScreens), 'x'), "--trace", folder + "/trace.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "") << "the program writes no text";

  const TracedRun run = read_run(folder + "/trace.txt");
  // graphics start at once, on the text screen as it is, and detect the mode
  EXPECT_EQ(run.start, "initgraph 0 0 \"\" -> 9 2");
  ASSERT_EQ(run.screens.size(), std::size(kScreens));
  for (size_t i = 0; i < run.screens.size(); ++i)
    EXPECT_EQ(run.screens[i], expected_calls(kScreens[i], i + 1 == std::size(kScreens))) << "screen " << i + 1;
  EXPECT_THAT(run.after, ::testing::IsEmpty()) << "nothing after closegraph";
}

// A function key gives two codes, so it passes two screens at once.
TEST(Run, FunctionKeyPassesTwoScreens) {
  const ProgramResult result = run_program("linexform", {"--headless", "--keys", "{F1}" + std::string(6, 'x')});
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace
}  // namespace rc::test
