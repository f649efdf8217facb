// clipstep's codes and its clipping on its own: segments through the whole
// chain of passes, checked by the light-cyan lines the trace records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipstep.h"
#include "screen.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

// Points in failure messages, found by argument lookup beside Point.
static void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

namespace rc::test {
namespace {

struct Clipped {
  std::vector<std::string> lines;  // the line calls, in drawing order
  int passes;                      // PassCount once the clipping ended
};

// Clips P1-P2 as the program does, on freshly started graphics with the
// calls traced, and reads back what it drew.
Clipped clip(Point p1, Point p2) {
  const std::string trace_path = fresh_folder("clipstep-routines") + "/trace.txt";
  Clipped clipped;
  {
    Options options;
    options.trace_path = trace_path;
    HeadlessRun run("", options);
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    PassCount = 1;
    ClipSegment(p1, p2);
    clipped.passes = PassCount;
  }
  for (const std::string& call : trace_calls(trace_path)) {
    if (call.starts_with("line ")) {
      clipped.lines.push_back(call);
    } else if (call.starts_with("setcolor ")) {
      EXPECT_EQ(call, "setcolor 11") << "only the clipping draws, and always in light cyan";
    }
  }
  return clipped;
}

// --- codes ---

struct CodeCase {
  Point p;
  Code code;  // above, below, right, left
};

// The border lines belong to the window; a hair beyond them does not.
const CodeCase kCodeCases[] = {
    {{219, 139}, {0, 0, 0, 0}},     {{419, 349}, {0, 0, 0, 0}},     {{219, 349}, {0, 0, 0, 0}},
    {{300, 200}, {0, 0, 0, 0}},     {{218.75, 200}, {0, 0, 0, 1}},  {{300, 138.5}, {1, 0, 0, 0}},
    {{419.25, 200}, {0, 0, 1, 0}},  {{300, 349.5}, {0, 1, 0, 0}},   {{0, 0}, {1, 0, 0, 1}},
    {{599, 399}, {0, 1, 1, 0}},
};

TEST(PointCode, FlagsEverySideThePointLiesBeyond) {
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE(testing::PrintToString(c.p));
    Code code{};
    int16_t sum = -1;
    PointCode(c.p, code, sum);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(sum, c.code[0] + c.code[1] + c.code[2] + c.code[3]);
  }
}

TEST(SharedSides, CountsTheSidesBothCodesLieBeyond) {
  EXPECT_EQ(SharedSides({1, 0, 0, 1}, {1, 0, 1, 0}), 1);
  EXPECT_EQ(SharedSides({1, 0, 0, 1}, {1, 0, 0, 1}), 2);
  EXPECT_EQ(SharedSides({1, 0, 0, 1}, {0, 1, 1, 0}), 0);
  EXPECT_EQ(SharedSides({0, 0, 0, 0}, {1, 1, 1, 1}), 0);
}

// --- clipping ---

struct ClipCase {
  Point p1, p2;
  std::vector<std::string> lines;
  int passes;
};

// Passes: 1 when ClipSegment decides at once, 2 when the second pass finds
// the segment invisible, 3 when the third call draws the part found.
const ClipCase kClipCases[] = {
    // both ends inside, drawn directly; the border lines count as inside
    {{250, 200}, {300, 300}, {"line 250 200 300 300"}, 1},
    {{219, 139}, {419, 349}, {"line 219 139 419 349"}, 1},
    // the first end found is 218.75: halving gives exact binary fractions
    {{100, 200}, {300, 200}, {"line 219 200 300 200"}, 3},
    {{300, 200}, {100, 200}, {"line 300 200 219 200"}, 3},
    {{300, 50}, {300, 380}, {"line 300 139 300 349"}, 3},
    {{0, 0}, {599, 399}, {"line 219 146 419 279"}, 3},
    // a found end lies within a unit beyond the border, so it may round to
    // one pixel outside: right of the window here, above it next
    {{100, 100}, {500, 400}, {"line 219 189 420 340"}, 3},
    {{419, 100}, {419, 300}, {"line 419 138 419 300"}, 3},
    // both ends above: dropped at once
    {{100, 50}, {250, 100}, {}, 1},
    // past the top-left corner: the second pass sees both its ends left
    {{50, 150}, {300, 20}, {}, 2},
    // past the top-left corner by 0.35 and by 0.02 of a pixel: the search
    // stops within a unit and leaves a mark of two pixels, or of one
    {{100, 200}, {226, 135}, {"line 218 139 219 139"}, 3},
    {{100, 200}, {256, 120}, {"line 219 139 219 139"}, 3},
};

TEST(ClipSegment, DrawsTheVisiblePartFromItsFirstEnd) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(testing::PrintToString(c.p1) + " to " + testing::PrintToString(c.p2));
    const Clipped clipped = clip(c.p1, c.p2);
    EXPECT_EQ(clipped.lines, c.lines);
    EXPECT_EQ(clipped.passes, c.passes);
  }
}

// A pass that converges stops at the end of the bracket on the invisible
// side, within a unit of the border, as an exact binary fraction.
TEST(ClipSegment, SearchStopsAtTheBracketEndOutside) {
  HeadlessGraphics run;
  ASSERT_TRUE(run.started());
  PassCount = 1;
  ClipSegment({100, 200}, {300, 200});
  // the third call starts from the end the second pass found, 300 being inside
  EXPECT_EQ(PassStart.x, 218.75);
  EXPECT_EQ(PassStart.y, 200);
}

}  // namespace
}  // namespace rc::test
