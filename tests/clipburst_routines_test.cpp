// clipburst's outcodes and clipping on their own: points on and beyond the
// border, and segments through the clipping with the calls it made traced,
// for the cases a random run may never show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipburst.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// The program's window: left, right, bottom, top.
constexpr WindowRecord kWindow = {{100, 540, 380, 100}};

// A segment by its two ends, in drawing order.
struct Ends {
  Point P, Q;
  bool operator==(const Ends& other) const {
    return P.x == other.P.x && P.y == other.P.y && Q.x == other.Q.x && Q.y == other.Q.y;
  }
};

void PrintTo(const Ends& e, std::ostream* out) {
  *out << "(" << e.P.x << ", " << e.P.y << ")-(" << e.Q.x << ", " << e.Q.y << ")";
}

// The trace's call for a line from P to Q.
std::string line_call(const Ends& e) {
  return "line " + std::to_string(e.P.x) + " " + std::to_string(e.P.y) + " " + std::to_string(e.Q.x) + " " +
         std::to_string(e.Q.y);
}

// What one clipping did: its calls, times cut off, and the ends it left.
struct Clipping {
  std::vector<std::string> calls;
  Ends left;
};

// Clips the segment in light blue in a traced headless run with graphics started.
Clipping clip(Ends segment) {
  const std::string path = fresh_folder("clipburst-routine") + "/trace.txt";
  Options options;
  options.trace_path = path;
  {
    HeadlessRun run("", options);
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    ClipAndDraw(kWindow, segment.P, segment.Q, LIGHTBLUE);
  }
  Clipping clipping{{}, segment};
  for (const std::string& call : trace_calls(path))
    if (!call.starts_with("initgraph")) clipping.calls.push_back(call);
  return clipping;
}

// --- outcodes ---

struct CodeCase {
  Point point;
  Outcode code;  // above, below, right, left
  uint8_t sum;
};

// Points on a border line are inside; each side beyond it sets its own flag.
const CodeCase kCodes[] = {
    {{320, 240}, {{0, 0, 0, 0}}, 0}, {{100, 100}, {{0, 0, 0, 0}}, 0}, {{540, 380}, {{0, 0, 0, 0}}, 0},
    {{100, 380}, {{0, 0, 0, 0}}, 0}, {{540, 100}, {{0, 0, 0, 0}}, 0}, {{320, 99}, {{1, 0, 0, 0}}, 1},
    {{320, 381}, {{0, 1, 0, 0}}, 1}, {{541, 240}, {{0, 0, 1, 0}}, 1}, {{99, 240}, {{0, 0, 0, 1}}, 1},
    {{0, 0}, {{1, 0, 0, 1}}, 2},     {{639, 479}, {{0, 1, 1, 0}}, 2}, {{99, 381}, {{0, 1, 0, 1}}, 2},
};

TEST(WindowCode, SetsAFlagForEachSideBeyondTheBorder) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
    Outcode code;
    uint8_t sum;
    WindowCode(c.point, kWindow, code, sum);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(code[j], c.code[j]) << "flag " << j;
    EXPECT_EQ(sum, c.sum);
  }
}

// CommonOut counts the sides both points lie beyond.
TEST(CommonOut, CountsTheSidesBothPointsLieBeyond) {
  const Outcode none = {{0, 0, 0, 0}}, above = {{1, 0, 0, 0}}, below = {{0, 1, 0, 0}};
  const Outcode above_left = {{1, 0, 0, 1}}, below_right = {{0, 1, 1, 0}};
  EXPECT_EQ(CommonOut(none, none), 0);
  EXPECT_EQ(CommonOut(above, below), 0);
  EXPECT_EQ(CommonOut(above_left, below_right), 0);
  EXPECT_EQ(CommonOut(above_left, above), 1);
  EXPECT_EQ(CommonOut(above_left, above_left), 2);
  EXPECT_EQ(CommonOut(none, above_left), 0);
}

// Inside, invisible or to be clipped, with both outcodes set.
TEST(ClassifySegment, GivesTheStateAndBothOutcodes) {
  Outcode PCode, QCode;
  uint8_t State;
  ClassifySegment({100, 100}, {540, 380}, kWindow, PCode, QCode, State);
  EXPECT_EQ(State, kInside);
  ClassifySegment({0, 0}, {99, 400}, kWindow, PCode, QCode, State);
  EXPECT_EQ(State, kInvisible);
  EXPECT_EQ(PCode[4], 1);
  EXPECT_EQ(QCode[2], 1);
  ClassifySegment({0, 0}, {639, 479}, kWindow, PCode, QCode, State);
  EXPECT_EQ(State, kMustClip);
  EXPECT_EQ(PCode[1] + PCode[4], 2);
  EXPECT_EQ(QCode[2] + QCode[3], 2);
}

// --- clipping ---

struct ClipCase {
  const char* name;
  Ends segment;
  bool drawn;
  Ends left;  // P and Q afterwards; when drawn, the line runs from P to Q
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

const ClipCase kClips[] = {
    {"wholly inside", {{200, 200}, {300, 300}}, true, {{200, 200}, {300, 300}}},
    {"corner to corner of the screen", {{0, 0}, {639, 479}}, true, {{133, 100}, {507, 380}}},
    {"vertical", {{320, 0}, {320, 479}}, true, {{320, 100}, {320, 380}}},
    {"horizontal, the ends exchanged", {{0, 240}, {639, 240}}, true, {{540, 240}, {100, 240}}},
    {"across both sides", {{50, 200}, {600, 250}}, true, {{540, 245}, {100, 205}}},
    {"both ends left of the window", {{99, 99}, {99, 400}}, false, {{99, 99}, {99, 400}}},
    {"one end inside", {{90, 90}, {110, 110}}, true, {{100, 100}, {110, 110}}},
    {"near miss of the bottom-left corner", {{481, 455}, {39, 368}}, true, {{100, 380}, {100, 380}}},
    {"on the border lines", {{100, 100}, {540, 380}}, true, {{100, 100}, {540, 380}}},
    {"through the top-left corner", {{30, 120}, {170, 80}}, true, {{100, 100}, {100, 100}}},
    {"one pixel above the window", {{30, 99}, {600, 99}}, false, {{30, 99}, {600, 99}}},
    // the crossing with y = 100 lies at x = 93 and the one with x = 100
    // a fiftieth above the window: rounded, each move lands just off the
    // other boundary, and the loop runs out still clipping
    {"still clipping after the top boundary", {{510, 99}, {93, 100}}, false, {{93, 100}, {100, 100}}},
};

class ClipAndDrawCase : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipAndDrawCase, DrawsTheVisiblePartFromPToQ) {
  const ClipCase& c = GetParam();
  const Clipping clipping = clip(c.segment);
  std::vector<std::string> expected = {"setcolor 9"};
  if (c.drawn) expected.push_back(line_call(c.left));
  EXPECT_EQ(clipping.calls, expected);
  EXPECT_EQ(clipping.left, c.left);
}

INSTANTIATE_TEST_SUITE_P(Segments, ClipAndDrawCase, ::testing::ValuesIn(kClips), CaseName{});

// The segment through the window's corner leaves one pixel, in the colour given.
TEST(ClipAndDraw, CornerSegmentLeavesOnePixelInItsColour) {
  HeadlessGraphics run;
  ASSERT_TRUE(run.started());
  Point P = {30, 120}, Q = {170, 80};
  ClipAndDraw(kWindow, P, Q, WHITE);
  for (int y = 99; y <= 101; ++y)
    for (int x = 99; x <= 101; ++x) EXPECT_EQ(getpixel(x, y), x == 100 && y == 100 ? WHITE : BLACK) << x << ", " << y;
}

}  // namespace
}  // namespace rc::test
