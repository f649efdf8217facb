// shapexform end to end: one headless run of its twelve screens, checked
// screen by screen from the call trace against the segments the matrices
// must give.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// The drawing calls of each screen, from one cleardevice to the next, with
// their times cut off; the queries of the screen's size are left out.
std::vector<std::vector<std::string>> screens_of(const std::string& trace_path) {
  std::vector<std::vector<std::string>> screens;
  for (const std::string& call : trace_calls(trace_path)) {
    if (call == "cleardevice") screens.emplace_back();
    else if (!screens.empty() && !call.starts_with("getmax")) screens.back().push_back(call);
  }
  return screens;
}

struct Screen {
  const char* caption;  // nullptr: a reference screen, with no caption
  bool space;
  const char* segment;
};

// Every segment in blue over red axes; a caption comes first, in the blue
// left from the screen before.
const Screen kScreens[] = {
    {nullptr, false, "line 350 220 400 100"},     {"Перенос", false, "line 370 282 420 162"},
    {nullptr, false, "line 350 220 400 100"},     {"Поворот", false, "line 193 366 296 287"},
    {nullptr, false, "line 350 220 400 100"},     {"Масштабирование", false, "line 175 88 200 40"},
    {nullptr, true, "line 335 234 372 128"},      {"Перенос", true, "line 328 319 364 213"},
    {nullptr, true, "line 350 220 400 100"},      {"Поворот", true, "line 402 157 453 39"},
    {nullptr, true, "line 350 220 400 100"},      {"Масштабирование", true, "line 197 79 215 55"},
};

std::vector<std::string> expected_calls(const Screen& screen) {
  std::vector<std::string> calls;
  if (screen.caption) calls.push_back("outtextxy 250 150 \"" + std::string(screen.caption) + "\"");
  calls.push_back("setcolor 4");
  if (screen.space) calls.insert(calls.end(), {"line 520 239 319 239", "line 319 70 319 239", "line 319 239 220 360"});
  else calls.insert(calls.end(), {"line 0 239 639 239", "line 319 0 319 479"});
  calls.insert(calls.end(), {"setcolor 1", screen.segment, "getch -> 120"});
  return calls;
}

TEST(Run, DrawsEveryScreensAxesAndSegment) {
  const std::string folder = fresh_folder("shapexform");
  const ProgramResult result =
      run_program("shapexform", {"--headless", "--keys", std::string(12, 'x'), "--trace", folder + "/trace.txt"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto screens = screens_of(folder + "/trace.txt");
  ASSERT_EQ(screens.size(), std::size(kScreens));
  for (size_t i = 0; i < screens.size(); ++i)
    EXPECT_EQ(screens[i], expected_calls(kScreens[i])) << "screen " << i + 1;

  // graphics start once, after the text screen is cleared, and are never closed
  const std::vector<std::string> trace = trace_lines(folder + "/trace.txt");
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "0 cleartext");
  EXPECT_THAT(trace[1], ::testing::StartsWith("0 initgraph 0 0 \"\""));
  EXPECT_THAT(trace, ::testing::Not(::testing::Contains(::testing::HasSubstr("closegraph"))));
}

}  // namespace
}  // namespace rc::test
