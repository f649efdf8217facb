// rasterfill's fills on small fixtures, in-process: each fixture is drawn
// from rows of letters, one pixel a letter, filled, and read back the same way.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "program.h"
#include "rasterfill.h"
#include "screen.h"
#include "support/art.h"
#include "support/case_names.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

// Where the fixtures are drawn: away from the edges, so a leak shows.
constexpr int kLeft = 100, kTop = 100;

class Fills : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.started()); }
  HeadlessGraphics run_;
};

// A seed fill from a seed given relative to the fixture.
struct SeedCase {
  const char* name;
  void (*fill)(int16_t, int16_t, int16_t, int16_t);
  int x, y, old_colour, new_colour;
  Art before, after;
};
void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.name; }

// The square is closed; the pixel at its lower right touches it only at a
// corner, so only the 8-connected fill reaches it. Every filled pixel waits 1 ms.
const SeedCase kSeedCases[] = {
    {"Link4StopsAtACorner", Link4, 2, 2, BLACK, LIGHTBLUE,
     {"WWWWWW", "W...WW", "W...WW", "W...WW", "WWWW.W", "WWWWWW"},
     {"WWWWWW", "WLLLWW", "WLLLWW", "WLLLWW", "WWWW.W", "WWWWWW"}},
    {"Link8PassesACorner", Link8, 2, 2, BLACK, LIGHTBLUE,
     {"WWWWWW", "W...WW", "W...WW", "W...WW", "WWWW.W", "WWWWWW"},
     {"WWWWWW", "WLLLWW", "WLLLWW", "WLLLWW", "WWWWLW", "WWWWWW"}},
    // interior-defined: any colour but the old one bounds the region
    {"Link4RecolorsOnlyTheOldColour", Link4, 1, 1, BLACK, RED,
     {"GGGGG", "G..BG", "GB..G", "GGGGG"},
     {"GGGGG", "GRRBG", "GBRRG", "GGGGG"}},
    {"Link4SameColoursFillNothing", Link4, 2, 2, BLACK, BLACK,
     {"WWWWWW", "W...WW", "W...WW", "W...WW", "WWWW.W", "WWWWWW"},
     {"WWWWWW", "W...WW", "W...WW", "W...WW", "WWWW.W", "WWWWWW"}},
    {"Link8SameColoursFillNothing", Link8, 2, 2, BLACK, BLACK,
     {"WWWWWW", "W...WW", "W...WW", "W...WW", "WWWW.W", "WWWWWW"},
     {"WWWWWW", "W...WW", "W...WW", "W...WW", "WWWW.W", "WWWWWW"}},
    {"Link4SeedOfAnotherColourFillsNothing", Link4, 0, 0, BLACK, LIGHTBLUE, {"W...", "...."}, {"W...", "...."}},
    {"Link8SeedOfAnotherColourFillsNothing", Link8, 0, 0, BLACK, LIGHTBLUE, {"W...", "...."}, {"W...", "...."}},
};

class SeedFills : public Fills, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedFills, FillPixelByPixel) {
  const SeedCase& c = GetParam();
  // the margin's black pixels are the old colour, so the fixture is drawn on white
  draw_art(framed(c.before, 'W'), kLeft - 1, kTop - 1);

  int filled = 0;
  for (size_t y = 0; y < c.before.size(); ++y)
    for (size_t x = 0; x < c.before[y].size(); ++x) filled += c.before[y][x] != c.after[y][x];
  const long start = run_.session().ms();
  c.fill(kLeft + c.x, kTop + c.y, c.old_colour, c.new_colour);
  EXPECT_EQ(read_art(c.before, kLeft, kTop), c.after);
  EXPECT_EQ(run_.session().ms() - start, filled) << "one millisecond for every filled pixel";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeedFills, ::testing::ValuesIn(kSeedCases), CaseName{});

// A span fill from a seed given relative to the fixture, yellow the boundary.
struct SpanCase {
  const char* name;
  int x, y, new_colour;
  Art before, after;
};
void PrintTo(const SpanCase& c, std::ostream* out) { *out << c.name; }

const SpanCase kSpanCases[] = {
    // the neck is one pixel wide: neither drawn nor passed through
    {"OnePixelRunIsNeitherDrawnNorContinued", 2, 1, BLUE,
     {"YYYYYYY", "Y.....Y", "YYY.YYY", "Y.....Y", "YYYYYYY"},
     {"YYYYYYY", "YBBBBBY", "YYY.YYY", "Y.....Y", "YYYYYYY"}},
    // a diagonal line touches itself only at corners, yet closes the region:
    // runs stop on their own row and the recursion moves only up and down
    {"EightConnectedBoundaryStopsIt", 4, 2, BLUE,
     {"YYYYYYYY", "YY.....Y", "Y.Y....Y", "Y..Y...Y", "Y...Y..Y", "Y....Y.Y", "Y.....YY", "YYYYYYYY"},
     {"YYYYYYYY", "YYBBBBBY", "Y.YBBBBY", "Y..YBBBY", "Y...YBBY", "Y....Y.Y", "Y.....YY", "YYYYYYYY"}},
    // boundary-defined: every colour but yellow is painted over
    {"OtherColoursAreRepainted", 1, 1, BLUE,
     {"YYYYYY", "Y.GG.Y", "YRG.MY", "YYYYYY"},
     {"YYYYYY", "YBBBBY", "YBBBBY", "YYYYYY"}},
    {"SecondFillWithAnotherColourRepaints", 1, 1, RED,
     {"YYYYYY", "YBBBBY", "YBBBBY", "YYYYYY"},
     {"YYYYYY", "YRRRRY", "YRRRRY", "YYYYYY"}},
    {"SeedOfTheFillColourFillsNothing", 1, 1, BLUE,
     {"YYYYYY", "YB...Y", "Y....Y", "YYYYYY"},
     {"YYYYYY", "YB...Y", "Y....Y", "YYYYYY"}},
    {"SeedOnTheBoundaryFillsNothing", 0, 1, BLUE,
     {"YYYYYY", "Y....Y", "Y....Y", "YYYYYY"},
     {"YYYYYY", "Y....Y", "Y....Y", "YYYYYY"}},
};

class SpanFills : public Fills, public ::testing::WithParamInterface<SpanCase> {};

TEST_P(SpanFills, FillRunByRun) {
  const SpanCase& c = GetParam();
  draw_art(c.before, kLeft, kTop);
  FillFigure(kLeft + c.x, kTop + c.y, YELLOW, c.new_colour);
  EXPECT_EQ(read_art(c.before, kLeft, kTop, 1), framed(c.after, '.'));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SpanFills, ::testing::ValuesIn(kSpanCases), CaseName{});

// A region open to the screen's left edge: the run stops at x = 0.
TEST_F(Fills, SpanFillStopsAtTheScreenEdge) {
  const Art open{"YYYY", "...Y", "YYYY"};
  draw_art(open, 0, kTop);
  FillFigure(1, kTop + 1, YELLOW, BLUE);
  EXPECT_EQ(read_art(open, 0, kTop), (Art{"YYYY", "BBBY", "YYYY"}));
}

// The whole empty screen is one region open on every side: each fill
// covers it, ends, and stays on the screen. The seed fills nest one call
// a pixel here, so they run on a program's thread with its large stack.
struct WholeScreenCase {
  const char* name;
  ProgramEntry fill;
  bool one_delay_a_pixel;
};
void PrintTo(const WholeScreenCase& c, std::ostream* out) { *out << c.name; }

const WholeScreenCase kWholeScreenCases[] = {
    {"Link4", [] { Link4(320, 240, BLACK, LIGHTBLUE); }, true},
    {"Link8", [] { Link8(0, 0, BLACK, LIGHTBLUE); }, true},
    {"FillFigure", [] { FillFigure(639, 479, YELLOW, LIGHTBLUE); }, false},
};

class WholeScreen : public Fills, public ::testing::WithParamInterface<WholeScreenCase> {};

TEST_P(WholeScreen, FillsItAndEnds) {
  const int kWidth = 640, kHeight = 480;
  ASSERT_EQ(run_program_and_wait(run_.session(), GetParam().fill), 0);
  int light_blue = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) light_blue += getpixel(x, y) == LIGHTBLUE;
  EXPECT_EQ(light_blue, kWidth * kHeight);
  EXPECT_EQ(run_.session().ms(), GetParam().one_delay_a_pixel ? kWidth * kHeight : 0);
}

// With the course's own 16 KB of stack none of them can: the seed fills
// nest a call a pixel, the span fill one a row, and the stack test on
// entry to every call stops the run with runtime error 202 part-way
// through, instead of letting the stack overflow.
TEST_P(WholeScreen, StopsWithRuntimeError202WhenTheStackRunsOut) {
  // a program's entry takes nothing, so the case's fill is handed over here
  static ProgramEntry fill;
  fill = GetParam().fill;
  const ProgramEntry on_a_small_stack = [] {
    const size_t kPlatformReserve = 256 * 1024, kCourseStack = 16 * 1024;
    rc::set_program_stack({rc::program_stack().base, kPlatformReserve + kCourseStack});
    fill();
  };
  EXPECT_EQ(run_program_and_wait(run_.session(), on_a_small_stack), 202);
  const int kWidth = 640, kHeight = 480;
  int light_blue = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) light_blue += getpixel(x, y) == LIGHTBLUE;
  EXPECT_GT(light_blue, 0);
  EXPECT_LT(light_blue, kWidth * kHeight);
}

INSTANTIATE_TEST_SUITE_P(EmptyScreen, WholeScreen, ::testing::ValuesIn(kWholeScreenCases), CaseName{});

}  // namespace
}  // namespace rc::test
