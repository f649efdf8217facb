// polyfill's fills, in-process: the scan-line fill on polygons given as
// edge lists, the seed fills on small fixtures drawn from rows of letters.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fills.h"
#include "program.h"
#include "screen.h"
#include "support/art.h"
#include "support/case_names.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

// Every test draws on a headless screen of its own.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run_.started()); }
  HeadlessGraphics run_;
};

class ScanFillTest : public Drawing {
 protected:
  static void fill(const std::vector<PolyEdge>& edges) {
    PolyEdges = edges;
    EdgeCount = static_cast<int16_t>(edges.size());
    ScanFill(WHITE);
  }

  // The white runs of a row, left to right, each as its first and last x.
  static std::vector<std::pair<int, int>> runs(int y) {
    std::vector<std::pair<int, int>> found;
    for (int x = 0; x < kWidth; ++x) {
      if (getpixel(x, y) != WHITE) continue;
      if (!found.empty() && found.back().second == x - 1) found.back().second = x;
      else found.emplace_back(x, x);
    }
    return found;
  }

  static int white_pixels() {
    int white = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) white += getpixel(x, y) == WHITE;
    return white;
  }
};

using Runs = std::vector<std::pair<int, int>>;

// The course's triangle, entered with two edges pointing upwards: rows 100
// to 300, a single pixel on the top row, and on row 250 the vertex (50, 250)
// counted twice with no harm.
TEST_F(ScanFillTest, FillsTheWorkedTriangleRowByRow) {
  fill({{100, 100, 200, 300}, {200, 300, 50, 250}, {50, 250, 100, 100}});
  EXPECT_EQ(runs(99), Runs{});
  EXPECT_EQ(runs(100), (Runs{{100, 100}}));
  EXPECT_EQ(runs(250), (Runs{{50, 175}}));
  EXPECT_EQ(runs(300), (Runs{{200, 200}}));
  EXPECT_EQ(runs(301), Runs{});
  for (int y = 100; y <= 300; ++y) EXPECT_EQ(runs(y).size(), 1u) << "row " << y;
  // oriented downwards and sorted by upper ends, in place; the two edges
  // from (100, 100) keep their input order
  const std::vector<std::vector<int>> sorted = {{100, 100, 200, 300}, {100, 100, 50, 250}, {50, 250, 200, 300}};
  for (size_t i = 0; i < sorted.size(); ++i) {
    const PolyEdge& e = PolyEdges[i];
    EXPECT_EQ((std::vector<int>{e.x1, e.y1, e.x2, e.y2}), sorted[i]) << "edge " << i + 1;
  }
}

TEST_F(ScanFillTest, RoundsCrossingsHalfAwayFromZero) {
  // the left edge crosses row 11 at 150.5, drawn from 151
  fill({{150, 10, 200, 10}, {150, 10, 151, 12}, {200, 10, 200, 12}, {151, 12, 200, 12}});
  EXPECT_EQ(runs(11), (Runs{{151, 200}}));
}

// Every neighbouring pair of crossings is joined, so a notch that a row
// cuts twice is filled too: each row runs from its leftmost crossing to its rightmost.
TEST_F(ScanFillTest, FillsAConcavePolygonAcrossItsNotch) {
  fill({{100, 100, 150, 150}, {150, 150, 200, 100}, {200, 100, 200, 200}, {200, 200, 100, 200}, {100, 200, 100, 100}});
  EXPECT_EQ(runs(120), (Runs{{100, 200}}));
  EXPECT_EQ(runs(200), (Runs{{100, 200}}));
}

// The edges from the middle peak start last, and the later of them ends at
// row 250, above the W's lowest vertex (150, 300): the fill still goes down
// to the lowest end of any edge.
TEST_F(ScanFillTest, FillsAWShapeDownToItsLowestVertex) {
  fill({{100, 100, 150, 300}, {150, 300, 200, 150}, {200, 150, 250, 250}, {250, 250, 300, 100}, {300, 100, 100, 100}});
  EXPECT_EQ(runs(280).size(), 1u);
  EXPECT_EQ(runs(280).front().first, 145);
  EXPECT_EQ(runs(300), (Runs{{150, 150}}));
  EXPECT_EQ(runs(301), Runs{});
}

// The vertical edge on column 0 comes first in the active list; its crossing
// counts like any other, and every row is filled from column 0.
TEST_F(ScanFillTest, CountsACrossingOnColumnZero) {
  fill({{0, 100, 0, 200}, {0, 200, 100, 200}, {100, 200, 0, 100}});
  for (int y = 100; y <= 200; ++y) ASSERT_EQ(runs(y), (Runs{{0, y - 100}})) << "row " << y;
  EXPECT_EQ(runs(201), Runs{});
}

// Horizontal edges add nothing to the table; the rows above and below them
// close the fill. Here the bottom edge sorts last.
TEST_F(ScanFillTest, FillsARectangleWithHorizontalTopAndBottom) {
  fill({{100, 100, 200, 100}, {200, 100, 200, 150}, {200, 150, 100, 150}, {100, 150, 100, 100}});
  for (int y = 100; y <= 150; ++y) ASSERT_EQ(runs(y), (Runs{{100, 200}})) << "row " << y;
  EXPECT_EQ(white_pixels(), 101 * 51);
}

struct EmptyCase {
  const char* name;
  std::vector<PolyEdge> edges;
  int16_t count;
};
void PrintTo(const EmptyCase& c, std::ostream* out) { *out << c.name; }

// One crossing a row joins nothing; no edges, or a count of none, fill nothing.
const EmptyCase kEmptyCases[] = {
    {"SingleEdge", {{100, 100, 200, 200}}, 1},
    {"OnlyHorizontalEdges", {{100, 100, 200, 100}, {200, 100, 100, 100}}, 2},
    {"NoEdges", {}, 0},
    {"NegativeCount", {{100, 100, 200, 300}, {200, 300, 100, 100}}, -3},
};

class ScanFillsNothing : public ScanFillTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(ScanFillsNothing, AndEnds) {
  PolyEdges = GetParam().edges;
  EdgeCount = GetParam().count;
  ScanFill(WHITE);
  EXPECT_EQ(white_pixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Polygons, ScanFillsNothing, ::testing::ValuesIn(kEmptyCases), CaseName{});

// A triangle reaching past the top, the left, the right and the bottom of
// the screen, with slopes that are exact in binary: its long edge crosses
// row y at x = 2y, so the visible part is known pixel for pixel.
TEST_F(ScanFillTest, FillsTheVisiblePartOfAPolygonOffTheScreen) {
  fill({{-1000, -500, 1000, 500}, {1000, 500, -1000, 500}, {-1000, 500, -1000, -500}});
  for (int y = 0; y < kHeight; ++y) {
    const Runs expected{{0, std::min(2 * y, kWidth - 1)}};
    ASSERT_EQ(runs(y), expected) << "row " << y;
  }
}

// A closed polygon of random edges, by their number (which seeds them too).
struct EdgeCount {
  const char* name;
  int edges;
};

void PrintTo(const EdgeCount& c, std::ostream* out) { *out << c.edges << " edges"; }

// Far more edges than the course's 400, with ends anywhere in the 16-bit
// range: the tables grow, only the screen is drawn, and the fill ends.
class ManyEdges : public ScanFillTest, public ::testing::WithParamInterface<EdgeCount> {};

TEST_P(ManyEdges, FillAndEnd) {
  const int count = GetParam().edges;
  std::mt19937 random(count);
  std::uniform_int_distribution<int> coordinate(-30000, 30000);
  std::vector<PolyEdge> edges;
  const int16_t first_x = coordinate(random), first_y = coordinate(random);
  int16_t x = first_x, y = first_y;
  for (int i = 1; i < count; ++i) {
    const int16_t next_x = coordinate(random), next_y = coordinate(random);
    edges.push_back({x, y, next_x, next_y});
    x = next_x;
    y = next_y;
  }
  edges.push_back({x, y, first_x, first_y});
  fill(edges);
  // every neighbouring pair of crossings is joined, so each row is one run
  for (int row = 0; row < kHeight; ++row) ASSERT_LE(runs(row).size(), 1u) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(Polygons, ManyEdges,
                         ::testing::Values(EdgeCount{"TwoThousand", 2000}, EdgeCount{"ThirtyThousand", 30000}),
                         CaseName{});

// --- the seed fills ---

constexpr int kLeft = 100, kTop = 100;

struct SeedCase {
  const char* name;
  void (*fill)(int16_t, int16_t, int16_t, int16_t);
  int x, y;
  Art before, after;
};
void PrintTo(const SeedCase& c, std::ostream* out) { *out << c.name; }

// A winding region that a fill only covers by going up and down again.
const Art kWinding{"RRRRRRRRR", "R...R...R", "R.R.R.R.R", "R.R.R.R.R", "R.R...R.R", "R.RRRRR.R", "R.......R",
                   "RRRRRRRRR"};
const Art kWindingFilled{"RRRRRRRRR", "RYYYRYYYR", "RYRYRYRYR", "RYRYRYRYR", "RYRYYYRYR", "RYRRRRRYR",
                         "RYYYYYYYR", "RRRRRRRRR"};

// The boundary is red; LineFill fills yellow, Fill4 blue.
const SeedCase kSeedCases[] = {
    {"LineFillFillsAWindingRegion", LineFill, 1, 1, kWinding, kWindingFilled},
    // a run one pixel wide is drawn, and the fill goes on through it
    {"LineFillPassesAOnePixelNeck", LineFill, 2, 1,
     {"RRRRRRR", "R.....R", "RRR.RRR", "R.....R", "RRRRRRR"},
     {"RRRRRRR", "RYYYYYR", "RRRYRRR", "RYYYYYR", "RRRRRRR"}},
    // a line whose pixels touch only at corners still closes the region
    {"LineFillStopsAtADiagonalBoundary", LineFill, 4, 2,
     {"RRRRRRR", "RR....R", "R.R...R", "R..R..R", "R...R.R", "R....RR", "RRRRRRR"},
     {"RRRRRRR", "RRYYYYR", "R.RYYYR", "R..RYYR", "R...RYR", "R....RR", "RRRRRRR"}},
    {"LineFillSeedOfTheFillColourFillsNothing", LineFill, 1, 1,
     {"RRRRR", "RY..R", "RRRRR"}, {"RRRRR", "RY..R", "RRRRR"}},
    {"LineFillSeedOnTheBoundaryFillsNothing", LineFill, 0, 1,
     {"RRRRR", "R...R", "RRRRR"}, {"RRRRR", "R...R", "RRRRR"}},
    {"Fill4FillsAWindingRegion", Fill4, 1, 1, kWinding,
     {"RRRRRRRRR", "RBBBRBBBR", "RBRBRBRBR", "RBRBRBRBR", "RBRBBBRBR", "RBRRRRRBR", "RBBBBBBBR", "RRRRRRRRR"}},
    {"Fill4StopsAtADiagonalBoundary", Fill4, 4, 2,
     {"RRRRRRR", "RR....R", "R.R...R", "R..R..R", "R...R.R", "R....RR", "RRRRRRR"},
     {"RRRRRRR", "RRBBBBR", "R.RBBBR", "R..RBBR", "R...RBR", "R....RR", "RRRRRRR"}},
    {"Fill4SeedOfTheFillColourFillsNothing", Fill4, 1, 1, {"RRRRR", "RB..R", "RRRRR"}, {"RRRRR", "RB..R", "RRRRR"}},
};

class BorderFills : public Drawing, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(BorderFills, FillUpToTheBoundary) {
  const SeedCase& c = GetParam();
  draw_art(c.before, kLeft, kTop);
  const int fill_colour = c.fill == Fill4 ? BLUE : YELLOW;
  c.fill(kLeft + c.x, kTop + c.y, fill_colour, RED);
  EXPECT_EQ(read_art(c.before, kLeft, kTop, 1), framed(c.after, '.'));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BorderFills, ::testing::ValuesIn(kSeedCases), CaseName{});

// The whole empty screen is one region open on every side: each fill
// covers it and ends at the screen's edges. Fill4 nests a call a pixel, so
// the fills run on a program's thread with its large stack.
struct WholeScreenCase {
  const char* name;
  ProgramEntry fill;
};
void PrintTo(const WholeScreenCase& c, std::ostream* out) { *out << c.name; }

const WholeScreenCase kWholeScreenCases[] = {
    {"LineFill", [] { LineFill(320, 240, YELLOW, RED); }},
    {"Fill4", [] { Fill4(0, 0, YELLOW, RED); }},
};

class WholeScreenFills : public Drawing, public ::testing::WithParamInterface<WholeScreenCase> {};

TEST_P(WholeScreenFills, CoverItAndEnd) {
  ASSERT_EQ(run_program_and_wait(run_.session(), GetParam().fill), 0);
  int yellow = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) yellow += getpixel(x, y) == YELLOW;
  EXPECT_EQ(yellow, kWidth * kHeight);
}

INSTANTIATE_TEST_SUITE_P(EmptyScreen, WholeScreenFills, ::testing::ValuesIn(kWholeScreenCases), CaseName{});

// With the course's own 16 KB of stack the square of the third screen
// cannot be filled: the stack test stops the run with runtime error 202
// part-way through, instead of letting it crash.
TEST_F(Drawing, Fill4StopsWithRuntimeError202WhenTheStackRunsOut) {
  const ProgramEntry square = [] {
    const size_t kPlatformReserve = 256 * 1024, kCourseStack = 16 * 1024;
    rc::set_program_stack({rc::program_stack().base, kPlatformReserve + kCourseStack});
    setcolor(RED);
    rectangle(100, 100, 200, 200);
    Fill4(110, 150, BLUE, RED);
  };
  EXPECT_EQ(run_program_and_wait(run_.session(), square), 202);
  int blue = 0;
  for (int y = 101; y <= 199; ++y)
    for (int x = 101; x <= 199; ++x) blue += getpixel(x, y) == BLUE;
  EXPECT_GT(blue, 0);
  EXPECT_LT(blue, 99 * 99);
}

}  // namespace
}  // namespace rc::test
