// wirespin end to end: the real program, run headless, its frames checked
// from the call trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/pictures.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

constexpr int kGreen = 2;

// The six edges between four screen points, in the order of the edge table.
std::vector<std::string> edges(const std::vector<std::pair<int, int>>& p) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 4; ++j)
      lines.push_back("line " + std::to_string(p[i].first) + " " + std::to_string(p[i].second) + " " +
                      std::to_string(p[j].first) + " " + std::to_string(p[j].second));
  return lines;
}

struct WireRun {
  ProgramResult result;
  std::vector<std::string> calls;
  std::string snapshots;
};

WireRun run_wirespin(const std::string& name, const std::string& keys) {
  const std::string folder = fresh_folder("wirespin-" + name);
  WireRun run{run_program("wirespin", {"--headless", "--keys", keys, "--trace", folder + "/trace.txt", "--snapshot-dir",
                                   folder + "/snap"}),
          {}, folder + "/snap"};
  run.calls = trace_calls(folder + "/trace.txt");
  return run;
}

size_t frames(const WireRun& run) { return std::count(run.calls.begin(), run.calls.end(), "delay 1000"); }

// The key waiting as the loop starts ends it after one frame: the unturned
// body until Enter, then the body turned by one degree.
TEST(Run, ShowsTheBodyThenOneFrameWhenAKeyIsAlreadyWaiting) {
  const WireRun run = run_wirespin("one-frame", "{Enter}x");
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  std::vector<std::string> expected = {"initgraph 0 0 \"\" -> 9 2", "graphresult -> 0", "setbkcolor 8", "setcolor 2"};
  for (const auto& l : edges({{320, 120}, {478, 398}, {417, 337}, {223, 337}})) expected.push_back(l);
  expected.insert(expected.end(), {"readln", "cleardevice", "setcolor 2"});
  for (const auto& l : edges({{320, 120}, {480, 397}, {415, 336}, {221, 337}})) expected.push_back(l);
  // the key that ends the loop is left unread
  expected.insert(expected.end(), {"delay 1000", "kbhit -> 1", "closegraph"});
  EXPECT_EQ(run.calls, expected);

  // the first picture is the one shown at the wait for Enter: green on the
  // background, which shows as dark grey
  const IndexedImage first = read_snapshot(run.snapshots, 1);
  const Rgb kDarkGrey{0x55, 0x55, 0x55};
  EXPECT_EQ(first.palette[pixel(first, 0, 0)], kDarkGrey);
  EXPECT_EQ(pixel(first, 320, 120), kGreen);
}

// The apex lies on the axis of the turn: it stays at (320, 120) frame after frame.
TEST(Run, ApexStaysOnTheAxis) {
  const WireRun run = run_wirespin("apex", "{Enter}{wait 29500}x");
  ASSERT_EQ(frames(run), 30u);
  int apex_lines = 0;
  for (const auto& call : run.calls) apex_lines += call.starts_with("line 320 120 ");
  EXPECT_EQ(apex_lines, 3 * 31);
}

// What is typed before Enter is the line that Enter ends, and is dropped;
// only a key pressed later ends the loop, after the frame it falls in.
TEST(Run, KeysTypedBeforeEnterBelongToTheDiscardedLine) {
  const WireRun run = run_wirespin("typed", "abc{Enter}{wait 2500}q");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(frames(run), 3u);
}

}  // namespace
}  // namespace rc::test
