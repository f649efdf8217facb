// The raster core's primitives, drawn on canvases of their own, and the
// graphics services, run in-process on a headless session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "fonts.h"
#include "raster.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

constexpr int kInk = 1;   // the colour a primitive under test draws in
constexpr int kFill = 2;  // the colour a fill under test paints
constexpr int kFar = 30000;  // far off any canvas, yet within the programs' 16-bit coordinates
constexpr unsigned kSeed = 20240611;  // fixed, so that a failing random case fails again
constexpr int kHighWidth = 640, kHighHeight = 480, kMediumHeight = 350;  // the two modes' screens

struct Point {
  int x, y;
  auto operator<=>(const Point&) const = default;
};

void PrintTo(const Point& p, std::ostream* out) { *out << '(' << p.x << ", " << p.y << ')'; }

// The pixels of the active page that hold `colour`, sorted by x, then y.
std::vector<Point> pixels_of(const Raster& canvas, int colour) {
  std::vector<Point> points;
  for (int x = 0; x < canvas.width(); ++x) {
    for (int y = 0; y < canvas.height(); ++y) {
      if (canvas.get(x, y) == colour) points.push_back({x, y});
    }
  }
  return points;
}

// Moves every point by (dx, dy).
std::vector<Point> shifted(std::vector<Point> points, int dx, int dy) {
  for (Point& p : points) p = {p.x + dx, p.y + dy};
  return points;
}

bool contains(const std::vector<Point>& sorted, Point p) { return std::binary_search(sorted.begin(), sorted.end(), p); }

// The number of 8-connected pieces that a set of pixels falls into.
int pieces(const std::vector<Point>& points) {
  std::set<Point> unseen(points.begin(), points.end());
  int count = 0;
  while (!unseen.empty()) {
    ++count;
    std::vector<Point> piece{*unseen.begin()};
    unseen.erase(unseen.begin());
    while (!piece.empty()) {
      const Point p = piece.back();
      piece.pop_back();
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          if (unseen.erase({p.x + dx, p.y + dy})) piece.push_back({p.x + dx, p.y + dy});
        }
      }
    }
  }
  return count;
}

// A table of cases that one test walks in one process, each failure
// naming its case: ctest runs each test in a process of its own, and a
// process started for every one of hundreds of cases costs far more than
// the cases do.
template <typename Case>
struct Sweep {
  const char* name;
  std::vector<Case> cases;
};

template <typename Case>
void PrintTo(const Sweep<Case>& sweep, std::ostream* out) {
  *out << sweep.name << " (" << sweep.cases.size() << " cases)";
}

// Runs `check` on every case of the sweep, each failure naming its case; a
// case's failed assertion ends that case alone.
template <typename Case, typename Check>
void check_each(const Sweep<Case>& sweep, Check check) {
  for (const Case& c : sweep.cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    check(c);
  }
}

// --- lines ---

struct Segment {
  int x1, y1, x2, y2;
  Segment reversed() const { return {x2, y2, x1, y1}; }
  bool shallow() const { return std::abs(x2 - x1) >= std::abs(y2 - y1); }
};

void PrintTo(const Segment& s, std::ostream* out) {
  *out << '(' << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ')';
}

// A line drawn on a canvas just big enough for all of it, in the line's own coordinates.
std::vector<Point> whole_line(const Segment& s) {
  const int left = std::min(s.x1, s.x2), top = std::min(s.y1, s.y2);
  Raster canvas;
  canvas.reset(std::abs(s.x2 - s.x1) + 1, std::abs(s.y2 - s.y1) + 1, 1);
  canvas.line(s.x1 - left, s.y1 - top, s.x2 - left, s.y2 - top, kInk);
  return shifted(pixels_of(canvas, kInk), left, top);
}

// Lines of every direction and shape with ends in a small square around the origin.
std::vector<Segment> random_segments(int count, int reach) {
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> coordinate(-reach, reach);
  std::vector<Segment> segments(count);
  for (Segment& s : segments) s = {coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
  return segments;
}

// Lines of particular shapes: one point, horizontal, vertical, diagonal,
// and slopes of one half, where a walk meets exact ties.
const std::vector<Segment> kShapedSegments = {
    {5, 5, 5, 5},   {0, 0, 17, 0},  {17, 3, 0, 3},  {4, 0, 4, 17},   {4, 17, 4, 0},   {0, 0, 12, 12},
    {0, 12, 12, 0}, {0, 0, 10, 5},  {10, 5, 0, 0},  {0, 0, 5, 10},   {0, 10, 5, 0},   {0, 0, 30, 1},
    {0, 1, 30, 0},  {0, 0, 1, 30},  {1, 0, 0, 30},  {-7, 3, 22, -9}, {3, -7, -9, 22},
};

class LineShapeTest : public ::testing::TestWithParam<Sweep<Segment>> {};

// Both ends are drawn, the major axis takes exactly one pixel a step, the
// minor axis moves at most one pixel a step, and no pixel is more than half
// a pixel off the true line.
TEST_P(LineShapeTest, IsEightConnectedThroughBothEnds) {
  check_each(GetParam(), [](const Segment& s) {
    std::vector<Point> points = whole_line(s);
    ASSERT_TRUE(contains(points, {s.x1, s.y1}));
    ASSERT_TRUE(contains(points, {s.x2, s.y2}));
    // in (u, v) the walk is along u, the major axis
    auto uv = [&](Point p) { return s.shallow() ? std::pair{p.x, p.y} : std::pair{p.y, p.x}; };
    const auto [u1, v1] = uv({s.x1, s.y1});
    const auto [u2, v2] = uv({s.x2, s.y2});
    std::sort(points.begin(), points.end(), [&](Point a, Point b) { return uv(a) < uv(b); });
    ASSERT_EQ(points.size(), static_cast<size_t>(std::abs(u2 - u1)) + 1);
    for (size_t i = 0; i < points.size(); ++i) {
      const auto [u, v] = uv(points[i]);
      ASSERT_EQ(u, std::min(u1, u2) + static_cast<int>(i)) << "at " << ::testing::PrintToString(points[i]);
      if (i > 0) {
        ASSERT_LE(std::abs(v - uv(points[i - 1]).second), 1) << "at " << ::testing::PrintToString(points[i]);
      }
      // |v - (v1 + (u - u1) (v2 - v1) / (u2 - u1))| <= 1/2, multiplied out
      const int64_t off = 2 * int64_t{v - v1} * (u2 - u1) - 2 * int64_t{u - u1} * (v2 - v1);
      EXPECT_LE(std::abs(off), std::abs(u2 - u1)) << "off the true line at " << ::testing::PrintToString(points[i]);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Sweeps, LineShapeTest,
                         ::testing::Values(Sweep<Segment>{"Shaped", kShapedSegments},
                                           Sweep<Segment>{"Random", random_segments(300, 60)}),
                         CaseName{});

// The rounding of a line must not depend on which end the program names first,
// or a figure drawn back and forth leaves stray pixels. Small coordinates
// make many lines with exact ties.
TEST(LineTest, DrawsTheSamePixelsFromEitherEnd) {
  for (const Segment& s : random_segments(2000, 12)) {
    ASSERT_EQ(whole_line(s), whole_line(s.reversed())) << ::testing::PrintToString(s);
  }
  for (const Segment& s : random_segments(300, 150)) {
    ASSERT_EQ(whole_line(s), whole_line(s.reversed())) << ::testing::PrintToString(s);
  }
}

// --- clipped lines ---

constexpr int kSmallWidth = 64, kSmallHeight = 48;

// A line drawn on the small canvas.
std::vector<Point> clipped_line(const Segment& s) {
  Raster canvas;
  canvas.reset(kSmallWidth, kSmallHeight, 1);
  canvas.line(s.x1, s.y1, s.x2, s.y2, kInk);
  return pixels_of(canvas, kInk);
}

// The same line walked from its first end, cut to the small canvas
// afterwards. Only the major axis is walked, so a canvas that holds the whole
// line along it (and the small canvas's range across it) lets the walk begin
// at the line's own end; it is drawn there shifted, and shifted back.
std::vector<Point> walked_then_cut(const Segment& s) {
  const bool shallow = s.shallow();
  const int left = shallow ? std::min({s.x1, s.x2, 0}) : 0;
  const int top = shallow ? 0 : std::min({s.y1, s.y2, 0});
  const int right = shallow ? std::max({s.x1, s.x2, kSmallWidth - 1}) : kSmallWidth - 1;
  const int bottom = shallow ? kSmallHeight - 1 : std::max({s.y1, s.y2, kSmallHeight - 1});
  Raster canvas;
  canvas.reset(right - left + 1, bottom - top + 1, 1);
  canvas.line(s.x1 - left, s.y1 - top, s.x2 - left, s.y2 - top, kInk);
  std::vector<Point> cut;
  for (Point p : shifted(pixels_of(canvas, kInk), left, top)) {
    if (p.x >= 0 && p.y >= 0 && p.x < kSmallWidth && p.y < kSmallHeight) cut.push_back(p);
  }
  return cut;
}

// Lines partly or wholly off the small canvas; far starts make the walk
// skip ahead to the canvas instead of stepping there.
const std::vector<Segment> kClippedSegments = {
    {-kFar, 5, 40, 30},        {40, 30, -kFar, 5},        {5, -kFar, 30, 40},        {30, 40, 5, -kFar},
    {-kFar, 40, 60, 2},        {60, 2, -kFar, 40},        {-kFar, -kFar + 7, 50, 47}, {-kFar + 7, -kFar, 50, 47},
    {-kFar, 30, kFar, 10},     {10, -kFar, 30, kFar},     {-kFar, 20, kFar, 20},     {20, -kFar, 20, kFar},
    {-kFar, -kFar, kFar, kFar}, {kFar, -kFar, -kFar, kFar}, {-20, -10, 100, 70},      {70, -5, -30, 60},
    {-10, 24, 80, 24},         {32, -10, 32, 60},         {-50, -5, -1, 47},         {0, -40, 63, -1},
    {64, 0, 200, 47},          {-kFar, 50, kFar, 48},     {-100, -30, 30, -1},       {63, 47, kFar, kFar / 2},
};

class LineClipTest : public ::testing::TestWithParam<Sweep<Segment>> {};

TEST_P(LineClipTest, DrawsThePartOfTheWholeLineOnTheCanvas) {
  check_each(GetParam(), [](const Segment& s) { EXPECT_EQ(clipped_line(s), walked_then_cut(s)); });
}

// One end near or on the small canvas, the other anywhere far off.
std::vector<Segment> random_far_segments(int count) {
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> near_x(-20, kSmallWidth + 20), near_y(-20, kSmallHeight + 20), far(-kFar, kFar);
  std::vector<Segment> segments(count);
  for (Segment& s : segments) s = {near_x(random), near_y(random), far(random), far(random)};
  return segments;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, LineClipTest,
                         ::testing::Values(Sweep<Segment>{"Shaped", kClippedSegments},
                                           Sweep<Segment>{"Random", random_segments(200, 150)},
                                           Sweep<Segment>{"RandomFar", random_far_segments(100)}),
                         CaseName{});

// --- ellipses ---

struct Radii {
  int rx, ry;
};

void PrintTo(const Radii& r, std::ostream* out) { *out << r.rx << " x " << r.ry; }

constexpr int kMargin = 2;  // blank pixels around a figure drawn on a canvas of its own

// An arc drawn around the centre of a canvas with room around it; the
// points are relative to the centre, y downwards.
std::vector<Point> arc(int a0, int a1, Radii r, Raster* canvas_out = nullptr) {
  Raster local;
  Raster& canvas = canvas_out ? *canvas_out : local;
  canvas.reset(2 * (r.rx + kMargin) + 1, 2 * (r.ry + kMargin) + 1, 1);
  canvas.ellipse(r.rx + kMargin, r.ry + kMargin, a0, a1, r.rx, r.ry, kInk);
  return shifted(pixels_of(canvas, kInk), -(r.rx + kMargin), -(r.ry + kMargin));
}

// Round and flat shapes, and the thinnest ones, down to a single point.
const std::vector<Radii> kEllipseRadii = {{50, 30}, {30, 50}, {100, 80}, {200, 180}, {7, 3}, {3, 7}, {120, 5}, {5, 120},
                               {2, 2},   {10, 1},  {1, 10},   {1, 1},     {10, 0}, {0, 10}, {0, 0}};

class EllipseTest : public ::testing::TestWithParam<Sweep<Radii>> {};

// The whole ellipse fills its box exactly, touches each axis end, keeps every
// pixel within a pixel of the true curve, and is one 8-connected piece.
TEST_P(EllipseTest, WholeEllipseIsOneCurveThroughTheAxisEnds) {
  check_each(GetParam(), [](Radii r) {
    const auto [rx, ry] = r;
    const std::vector<Point> points = arc(0, 360, r);
    for (Point end : {Point{rx, 0}, Point{-rx, 0}, Point{0, ry}, Point{0, -ry}}) {
      EXPECT_TRUE(contains(points, end)) << ::testing::PrintToString(end);
    }
    // the curve x^2/rx^2 + y^2/ry^2 = 1 crosses the 3 x 3 pixels around each point
    auto level = [&](int x, int y) { return double(x) * x / (double(rx) * rx) + double(y) * y / (double(ry) * ry); };
    for (Point p : points) {
      EXPECT_LE(std::abs(p.x), rx);
      EXPECT_LE(std::abs(p.y), ry);
      if (rx > 0 && ry > 0) {
        EXPECT_LE(level(std::max(std::abs(p.x) - 1, 0), std::max(std::abs(p.y) - 1, 0)), 1.0)
            << ::testing::PrintToString(p);
        EXPECT_GE(level(std::abs(p.x) + 1, std::abs(p.y) + 1), 1.0) << ::testing::PrintToString(p);
      }
    }
    EXPECT_EQ(pieces(points), 1);
  });
}

// A 4-connected fill from the centre stays inside: the curve has no gap.
// An ellipse with a zero radius is a segment, which encloses nothing.
TEST_P(EllipseTest, WholeEllipseIsClosed) {
  check_each(GetParam(), [](Radii r) {
    const auto [rx, ry] = r;
    if (rx == 0 || ry == 0) return;
    Raster canvas;
    arc(0, 360, r, &canvas);
    canvas.flood_fill(rx + kMargin, ry + kMargin, kInk, kFill);
    EXPECT_EQ(canvas.get(rx + kMargin, ry + kMargin), kFill);
    EXPECT_EQ(canvas.get(0, 0), 0) << "the fill leaked out";
  });
}

// The halves (0, 180) and (180, 0) end exactly on the horizontal axis, keep
// to their side of it, and together make the whole ellipse.
TEST_P(EllipseTest, HalvesEndOnTheAxisAndKeepToTheirSide) {
  check_each(GetParam(), [](Radii r) {
    const auto [rx, ry] = r;
    const std::vector<Point> upper = arc(0, 180, r), lower = arc(180, 0, r);
    for (const auto& [half, apex] : {std::pair{&upper, Point{0, -ry}}, std::pair{&lower, Point{0, ry}}}) {
      EXPECT_TRUE(contains(*half, {rx, 0}));
      EXPECT_TRUE(contains(*half, {-rx, 0}));
      EXPECT_TRUE(contains(*half, apex));
      EXPECT_EQ(pieces(*half), 1);
    }
    for (Point p : upper) EXPECT_LE(p.y, 0) << "upper half below the centre at " << ::testing::PrintToString(p);
    for (Point p : lower) EXPECT_GE(p.y, 0) << "lower half above the centre at " << ::testing::PrintToString(p);
    std::vector<Point> both;
    std::set_union(upper.begin(), upper.end(), lower.begin(), lower.end(), std::back_inserter(both));
    EXPECT_EQ(both, arc(0, 360, r));
  });
}

std::vector<Radii> random_radii(int count) {
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> radius(1, 150);
  std::vector<Radii> radii(count);
  for (Radii& r : radii) r = {radius(random), radius(random)};
  return radii;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, EllipseTest,
                         ::testing::Values(Sweep<Radii>{"Shaped", kEllipseRadii},
                                           Sweep<Radii>{"Random", random_radii(40)}),
                         CaseName{});

// An ellipse for telling the inside of a figure from its outside.
struct Oval {
  int cx, cy, rx, ry;
  // True when (x, y) is inside the oval with its radii grown by `grow` pixels.
  bool holds(int x, int y, double grow) const {
    const double ax = rx + grow, ay = ry + grow, dx = x - cx, dy = y - cy;
    return ax > 0 && ay > 0 && dx * dx / (ax * ax) + dy * dy / (ay * ay) < 1;
  }
};

// A figure of four arcs meeting end to end: a body made of a top half on the
// left and a large bottom half, with a notch cut into the bottom on the right
// and an eye in the top left. Its region must close where the arcs meet.
TEST(EllipseFigureTest, FourArcsCloseTheBody) {
  const int kCy = 190;
  const Oval eye{230, kCy, 50, 30}, top{230, kCy, 100, 80}, notch{430, kCy, 100, 80}, bottom{330, kCy, 200, 180};
  const int kArcColour = YELLOW, kBodyColour = BLUE;
  Raster screen;
  screen.reset(kHighWidth, kHighHeight, 1);
  screen.ellipse(eye.cx, eye.cy, 0, 360, eye.rx, eye.ry, kArcColour);
  screen.ellipse(top.cx, top.cy, 0, 180, top.rx, top.ry, kArcColour);
  screen.ellipse(notch.cx, notch.cy, 180, 0, notch.rx, notch.ry, kArcColour);
  screen.ellipse(bottom.cx, bottom.cy, 180, 0, bottom.rx, bottom.ry, kArcColour);
  screen.flood_fill(330, 300, kArcColour, kBodyColour);

  // The body with every curve moved out by `grow` pixels (in by a negative one).
  auto in_body = [&](int x, int y, double grow) {
    if (eye.holds(x, y, -grow)) return false;
    const bool upper = y <= kCy + grow && top.holds(x, y, grow);
    const bool lower = y >= kCy - grow && bottom.holds(x, y, grow) && !notch.holds(x, y, -grow);
    return upper || lower;
  };
  // pixels this far from every arc are surely inside or surely outside
  const double kClear = 3;
  for (Point p : {Point{10, 10}, Point{430, 200}, Point{230, 190}, Point{600, 190}, Point{330, 50}}) {
    EXPECT_EQ(screen.get(p.x, p.y), 0) << "outside the body at " << ::testing::PrintToString(p);
  }
  for (Point p : {Point{330, 300}, Point{230, 130}, Point{150, 190}, Point{300, 190}, Point{450, 300}}) {
    EXPECT_EQ(screen.get(p.x, p.y), kBodyColour) << "inside the body at " << ::testing::PrintToString(p);
  }
  int leaked = 0, missed = 0;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (!in_body(x, y, kClear) && screen.get(x, y) == kBodyColour) ++leaked;
      if (in_body(x, y, -kClear) && screen.get(x, y) != kBodyColour) ++missed;
    }
  }
  EXPECT_EQ(leaked, 0) << "pixels outside the body were filled";
  EXPECT_EQ(missed, 0) << "pixels inside the body were left";
}

// --- flood fill ---

constexpr int kBorder = WHITE;

// A diamond of lines from (cx, cy - b) clockwise, half-width a and half-height b.
struct Diamond {
  const char* name;
  int a, b;
};

void PrintTo(const Diamond& d, std::ostream* out) { *out << d.name << ": " << d.a << " x " << d.b; }

class DiamondFillTest : public ::testing::TestWithParam<Diamond> {};

// The sides step diagonally, where a fill that took 8 neighbours would leak.
TEST_P(DiamondFillTest, FillsTheInsideAndNothingElse) {
  const int a = GetParam().a, b = GetParam().b;
  const int cx = a + kMargin, cy = b + kMargin;
  Raster canvas;
  canvas.reset(2 * cx + 1, 2 * cy + 1, 1);
  const Point corners[] = {{cx, cy - b}, {cx + a, cy}, {cx, cy + b}, {cx - a, cy}};
  for (int i = 0; i < 4; ++i) {
    const Point from = corners[i], to = corners[(i + 1) % 4];
    canvas.line(from.x, from.y, to.x, to.y, kBorder);
  }
  canvas.flood_fill(cx, cy, kBorder, kFill);
  // the distance to a side is (|dx| b + |dy| a - a b) / sqrt(a^2 + b^2); a
  // side's pixels keep within half a pixel of it, so one pixel off is clear
  const double kClear = std::hypot(a, b);
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      const double side = double(std::abs(x - cx)) * b + double(std::abs(y - cy)) * a - double(a) * b;
      if (side < -kClear) {
        EXPECT_EQ(canvas.get(x, y), kFill) << "left inside at " << x << ", " << y;
      } else if (side > kClear) {
        EXPECT_EQ(canvas.get(x, y), 0) << "leaked to " << x << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shaped, DiamondFillTest,
                         ::testing::Values(Diamond{"Square", 15, 15}, Diamond{"Wide", 20, 7}, Diamond{"Tall", 6, 19},
                                           Diamond{"AlmostSquare", 40, 39}),
                         CaseName{});

constexpr int kFillWidth = 30, kFillHeight = 20;

// Where a fill starts, and what the place is.
struct Seed {
  const char* name;
  Point at;
};

void PrintTo(const Seed& seed, std::ostream* out) {
  *out << seed.name << " " << ::testing::PrintToString(seed.at);
}

// An open region reaches the canvas's edges and stops there: a wall down the
// canvas lets a seed on either side fill its side completely and no more.
class OpenFillTest : public ::testing::TestWithParam<Seed> {};

TEST_P(OpenFillTest, StopsAtTheCanvasEdge) {
  const int kWall = 10;
  const Point seed = GetParam().at;
  const bool left_side = seed.x < kWall;
  Raster canvas;
  canvas.reset(kFillWidth, kFillHeight, 1);
  canvas.line(kWall, 0, kWall, kFillHeight - 1, kBorder);
  canvas.flood_fill(seed.x, seed.y, kBorder, kFill);
  for (int y = 0; y < kFillHeight; ++y) {
    for (int x = 0; x < kFillWidth; ++x) {
      const int expected = x == kWall ? kBorder : (x < kWall) == left_side ? kFill : 0;
      EXPECT_EQ(canvas.get(x, y), expected) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OpenFillTest,
                         ::testing::Values(Seed{"LeftOfTheWall", {5, 12}}, Seed{"RightOfTheWall", {20, 5}}),
                         CaseName{});

TEST(FloodFillTest, SeedOnTheBorderFillsNothing) {
  Raster canvas;
  canvas.reset(kFillWidth, kFillHeight, 1);
  canvas.rectangle(2, 2, 20, 15, kBorder);
  canvas.flood_fill(2, 8, kBorder, kFill);
  canvas.flood_fill(-1, 8, kBorder, kFill);  // and off the canvas
  EXPECT_EQ(pixels_of(canvas, kFill), std::vector<Point>{});
}

// Pixels that already have the fill colour, or any colour but the border's,
// are part of the region: all of it is painted, and the fill ends, wherever
// the seed falls.
class FloodFillSeedTest : public ::testing::TestWithParam<Seed> {};

TEST_P(FloodFillSeedTest, PaintsTheWholeRegionOverOtherColours) {
  const Point kBox[2] = {{2, 2}, {27, 17}};
  Raster canvas;
  canvas.reset(kFillWidth, kFillHeight, 1);
  canvas.rectangle(kBox[0].x, kBox[0].y, kBox[1].x, kBox[1].y, kBorder);
  // a closed ring in the fill colour (a fill that stopped at it would miss
  // its inside), another in a third colour, and loose pixels of both
  canvas.rectangle(6, 5, 18, 14, kFill);
  canvas.rectangle(9, 8, 15, 11, RED);
  canvas.put(22, 4, kFill);
  canvas.put(24, 15, RED);
  canvas.flood_fill(GetParam().at.x, GetParam().at.y, kBorder, kFill);
  for (int y = 0; y < kFillHeight; ++y) {
    for (int x = 0; x < kFillWidth; ++x) {
      const bool inside = x > kBox[0].x && x < kBox[1].x && y > kBox[0].y && y < kBox[1].y;
      const bool edge = !inside && x >= kBox[0].x && x <= kBox[1].x && y >= kBox[0].y && y <= kBox[1].y;
      EXPECT_EQ(canvas.get(x, y), inside ? kFill : edge ? kBorder : 0) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FloodFillSeedTest,
                         ::testing::Values(Seed{"OnABlankPixel", {4, 4}}, Seed{"OnTheFillColoursRing", {6, 9}},
                                           Seed{"InsideTheFillColoursRing", {8, 7}},
                                           Seed{"OnTheThirdColoursRing", {12, 8}},
                                           Seed{"InsideTheThirdColoursRing", {12, 10}}),
                         CaseName{});

// Regions of a whole 640 x 480 screen: blank, and one winding path a pixel
// wide through walls in every other column, open at the top and the bottom
// by turns. Neither may exhaust a stack.
class LargeFillTest : public ::testing::TestWithParam<bool> {};

TEST_P(LargeFillTest, FillsAWholeScreenRegion) {
  const bool winding = GetParam();
  Raster screen;
  screen.reset(kHighWidth, kHighHeight, 1);
  for (int x = 1; winding && x < screen.width(); x += 2) {
    const bool open_at_top = (x / 2) % 2 == 1;
    screen.line(x, open_at_top ? 1 : 0, x, open_at_top ? screen.height() - 1 : screen.height() - 2, kBorder);
  }
  screen.flood_fill(0, 0, kBorder, kFill);
  EXPECT_EQ(pixels_of(screen, 0), std::vector<Point>{});
}

INSTANTIATE_TEST_SUITE_P(Regions, LargeFillTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Winding" : "Blank"; });

// --- the services ---

// Starts graphics in the best mode.
void start_graphics() {
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
}

// Starts graphics at 640 x 350 with two pages.
void start_two_pages() {
  int16_t driver = VGA, mode = VGAMED;
  initgraph(driver, mode, "");
}

// The colour a palette entry shows, comparable.
std::tuple<int, int, int> rgb(Rgb colour) { return {colour.r, colour.g, colour.b}; }

TEST(ScreenTest, PutpixelTakesItsOwnColour) {
  HeadlessRun run;
  EXPECT_EQ(run.run([] {
    start_graphics();
    setcolor(RED);
    putpixel(7, 9, GREEN);
    EXPECT_EQ(getpixel(7, 9), unsigned{GREEN});
  }), 0);
  EXPECT_EQ(run.session().graphics().raster().get(7, 9), GREEN);
}

TEST(ScreenTest, GetpixelIsZeroOffTheScreen) {
  HeadlessRun run;
  EXPECT_EQ(run.run([&] {
    start_graphics();
    run.session().graphics().raster().clear(WHITE);
    for (Point p : {Point{-1, 0}, Point{0, -1}, Point{kHighWidth, 0}, Point{0, kHighHeight}, Point{-kFar, kFar}}) {
      EXPECT_EQ(getpixel(p.x, p.y), 0u) << ::testing::PrintToString(p);
    }
    EXPECT_EQ(getpixel(kHighWidth - 1, kHighHeight - 1), unsigned{WHITE});
  }), 0);
}

// A call that needs graphics, made without them.
struct EarlyCall {
  const char* name;
  std::function<void()> call;
};

void PrintTo(const EarlyCall& c, std::ostream* out) { *out << c.name; }

class EarlyCallTest : public ::testing::TestWithParam<EarlyCall> {};

// The program ends with code 1 and the message on the text screen's first
// line, alone on it.
TEST_P(EarlyCallTest, EndsTheProgramWithTheMessage) {
  const std::string kMessage = "BGI Error: Graphics not initialized (use InitGraph)";
  constexpr int kCellWidth = 8, kCellHeight = 16;  // the text screen's cells
  constexpr uint8_t kLeftmostPixel = 0x80;
  ::testing::internal::CaptureStdout();
  HeadlessRun run;
  const int code = run.run(GetParam().call);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kMessage + "\n");
  EXPECT_EQ(code, 1);
  const IndexedImage screen = run.session().shown_picture();
  ASSERT_EQ(screen.width, kTextColumns * kCellWidth);
  std::string row = kMessage;
  row.resize(kTextColumns, ' ');
  for (int column = 0; column < kTextColumns; ++column) {
    const uint8_t* glyph = kFont8x16[static_cast<uint8_t>(row[column])];
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        const bool ink = screen.pixels[y * screen.width + column * kCellWidth + x] != 0;
        ASSERT_EQ(ink, (glyph[y] & (kLeftmostPixel >> x)) != 0) << "cell " << column << " is not '" << row[column] << "'";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EarlyCallTest,
    ::testing::Values(EarlyCall{"line", [] { line(0, 0, 10, 10); }}, EarlyCall{"putpixel", [] { putpixel(1, 1, 1); }},
                      EarlyCall{"getpixel", [] { getpixel(1, 1); }}, EarlyCall{"setcolor", [] { setcolor(RED); }},
                      EarlyCall{"ellipse", [] { ellipse(50, 50, 0, 360, 10, 10); }},
                      EarlyCall{"floodfill", [] { floodfill(5, 5, WHITE); }},
                      EarlyCall{"outtextxy", [] { outtextxy(0, 0, "A"); }},
                      EarlyCall{"cleardevice", [] { cleardevice(); }}, EarlyCall{"getmaxx", [] { getmaxx(); }},
                      EarlyCall{"after closegraph", [] {
                                  start_graphics();
                                  closegraph();
                                  line(0, 0, 10, 10);
                                }},
                      // the pixels' direct path closes with the mode too
                      EarlyCall{"putpixel after closegraph", [] {
                                  start_graphics();
                                  closegraph();
                                  putpixel(1, 1, 1);
                                }},
                      EarlyCall{"getpixel after closegraph", [] {
                                  start_graphics();
                                  closegraph();
                                  getpixel(1, 1);
                                }}),
    CaseName{});

// putpixel and getpixel reach the active page directly; they follow it
// when another page is made active, and a new mode's pages.
TEST(ScreenTest, PixelsFollowTheActivePage) {
  HeadlessRun run;
  Session& s = run.session();
  EXPECT_EQ(run.run([&] {
    start_two_pages();
    setactivepage(1);
    putpixel(5, 5, RED);
    EXPECT_EQ(getpixel(5, 5), RED);
    EXPECT_EQ(s.graphics().raster().page_pixels(0)[5 * 640 + 5], BLACK);
    setactivepage(0);
    EXPECT_EQ(getpixel(5, 5), BLACK);
    start_graphics();
    putpixel(639, 479, GREEN);
    EXPECT_EQ(getpixel(639, 479), GREEN);
  }), 0);
}

// A second initgraph starts afresh: black pages, the default colour,
// position and background, and page 0 active and shown.
TEST(ScreenTest, InitgraphAgainRestoresTheDefaults) {
  HeadlessRun run;
  Session& s = run.session();
  EXPECT_EQ(run.run([&] {
    start_two_pages();
    putpixel(3, 3, RED);
    setactivepage(1);
    setvisualpage(1);
    setcolor(RED);
    setbkcolor(BLUE);
    line(0, 0, 100, 50);
    moveto(10, 20);
    start_two_pages();
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
  }), 0);
  EXPECT_EQ(s.graphics().raster().active_page(), 0);
  EXPECT_EQ(s.graphics().raster().visual_page(), 0);
  for (int page = 0; page < s.graphics().raster().page_count(); ++page) {
    const uint8_t* pixels = s.graphics().raster().page_pixels(page);
    EXPECT_TRUE(std::all_of(pixels, pixels + s.graphics().raster().width() * s.graphics().raster().height(), [](uint8_t p) { return p == 0; }))
        << "page " << page;
  }
  EXPECT_EQ(rgb(s.shown_picture().palette[0]), rgb(kStandardPalette[BLACK]));
}

// With two pages, a program draws on the hidden one and shows it when done.
TEST(ScreenTest, DrawsOnTheActivePageAndShowsTheVisualOne) {
  HeadlessRun run;
  Session& s = run.session();
  const Point kDot{100, 200};
  auto blank = [&](const uint8_t* pixels) {
    return std::all_of(pixels, pixels + kHighWidth * kMediumHeight, [](uint8_t p) { return p == 0; });
  };
  EXPECT_EQ(run.run([&] {
    start_two_pages();
    EXPECT_EQ(getmaxx(), kHighWidth - 1);
    EXPECT_EQ(getmaxy(), kMediumHeight - 1);
    EXPECT_EQ(s.graphics().raster().page_count(), 2);
    setactivepage(1);
    putpixel(kDot.x, kDot.y, YELLOW);
    line(0, 0, 300, 100);
    ellipse(320, 175, 0, 360, 100, 50);
    outtextxy(20, 300, "Жук");
    EXPECT_EQ(getpixel(kDot.x, kDot.y), unsigned{YELLOW});
    EXPECT_TRUE(blank(s.shown_picture().pixels.data())) << "the hidden page is shown";
    setvisualpage(1);
    EXPECT_EQ(s.shown_picture().pixels[kDot.y * kHighWidth + kDot.x], YELLOW);
    setactivepage(0);
    EXPECT_EQ(getpixel(kDot.x, kDot.y), 0u) << "getpixel read the shown page, not the active one";
  }), 0);
  EXPECT_TRUE(blank(s.graphics().raster().page_pixels(0)));
  const IndexedImage shown = s.shown_picture();
  EXPECT_EQ(shown.height, kMediumHeight);
  EXPECT_TRUE(std::equal(shown.pixels.begin(), shown.pixels.end(), s.graphics().raster().page_pixels(1)));
  // the line, the ellipse and the text each leave some white
  EXPECT_GT(std::count(shown.pixels.begin(), shown.pixels.end(), WHITE), 0);
}

// A background colour, by its name.
struct Background {
  const char* name;
  int colour;
};

void PrintTo(const Background& b, std::ostream* out) { *out << b.name; }

class BackgroundTest : public ::testing::TestWithParam<Background> {};

// The background is a palette change: pixels of 0 show it, and stay 0.
TEST_P(BackgroundTest, ShowsColourZeroInTheBackground) {
  const int colour = GetParam().colour;
  HeadlessRun run;
  EXPECT_EQ(run.run([&] {
    start_graphics();
    setbkcolor(colour);
  }), 0);
  const IndexedImage shown = run.session().shown_picture();
  EXPECT_EQ(rgb(shown.palette[0]), rgb(kStandardPalette[colour]));
  EXPECT_EQ(rgb(shown.palette[WHITE]), rgb(kStandardPalette[WHITE]));
  EXPECT_TRUE(std::all_of(shown.pixels.begin(), shown.pixels.end(), [](uint8_t p) { return p == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Colours, BackgroundTest,
                         ::testing::Values(Background{"Blue", BLUE}, Background{"Red", RED}, Background{"White", WHITE}),
                         CaseName{});

struct TextWidth {
  const char* name;
  const char* text;
  int width;
};

void PrintTo(const TextWidth& t, std::ostream* out) { *out << '"' << t.text << '"'; }

class TextWidthTest : public ::testing::TestWithParam<TextWidth> {};

// 8 pixels a character, however many bytes its UTF-8 takes.
TEST_P(TextWidthTest, CountsCharactersNotBytes) {
  const char* text = GetParam().text;
  const int width = GetParam().width;
  HeadlessRun run;
  EXPECT_EQ(run.run([&] {
    start_graphics();
    EXPECT_EQ(textwidth(text), width);
    moveto(5, 7);
    outtext(text);
    EXPECT_EQ(getx(), 5 + width);
    EXPECT_EQ(gety(), 7);
  }), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextWidthTest,
                         ::testing::Values(TextWidth{"Empty", "", 0}, TextWidth{"OneLatinLetter", "A", 8},
                                           TextWidth{"CyrillicWord", "Жук", 24},
                                           TextWidth{"LatinAndCyrillic", "Hello, мир!", 88}),
                         CaseName{});

// Text is drawn in the drawing colour over the picture: the glyphs' blank
// pixels, a blank character's included, keep what was there.
TEST(ScreenTest, OuttextxyDrawsOnlyTheGlyphsInk) {
  const Point kAt{13, 21};  // off the 8-pixel grid on purpose
  const uint8_t kCodes[] = {'A', 0x86, ' '};  // "AЖ " in code page 866
  constexpr int kGlyphSize = 8;
  constexpr uint8_t kLeftmostPixel = 0x80;
  HeadlessRun run;
  Raster& raster = run.session().graphics().raster();
  EXPECT_EQ(run.run([&] {
    start_graphics();
    raster.clear(BLUE);
    setcolor(YELLOW);
    outtextxy(kAt.x, kAt.y, "AЖ ");
  }), 0);
  int ink = 0;
  for (int y = 0; y < raster.height(); ++y) {
    for (int x = 0; x < raster.width(); ++x) {
      const int column = x - kAt.x, row = y - kAt.y, cell = column / kGlyphSize;
      const bool set = column >= 0 && row >= 0 && row < kGlyphSize && cell < static_cast<int>(std::size(kCodes)) &&
                       (kFont8x8[kCodes[cell]][row] & (kLeftmostPixel >> (column % kGlyphSize)));
      ink += set;
      ASSERT_EQ(raster.get(x, y), set ? YELLOW : BLUE) << x << ", " << y;
    }
  }
  EXPECT_GT(ink, 0);
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

// What a history compares after a drawing: the rows the raster says were
// drawn must hold every row whose pixels changed, or a kept picture would
// miss them; the first take gives every row.
struct Drawing {
  const char* name;
  std::function<void(Raster&)> draw;
  std::function<void(Raster&)> before = [](Raster&) {};  // drawn first, and taken
};

void PrintTo(const Drawing& d, std::ostream* out) { *out << d.name; }

class DrawnRowsTest : public ::testing::TestWithParam<Drawing> {};

TEST_P(DrawnRowsTest, HoldEveryRowTheDrawingChanged) {
  constexpr int kSize = 40;
  Raster raster;
  raster.reset(kSize, kSize, 2);
  const Raster::Rows first = raster.take_drawn_rows(0);
  EXPECT_EQ(first.first, 0);
  EXPECT_EQ(first.end, kSize);
  EXPECT_TRUE(raster.take_drawn_rows(0).empty()) << "nothing drawn since";
  GetParam().before(raster);
  raster.take_drawn_rows(0);
  const std::vector<uint8_t> before(raster.page_pixels(0), raster.page_pixels(0) + kSize * kSize);
  GetParam().draw(raster);
  const Raster::Rows rows = raster.take_drawn_rows(0);
  for (int y = 0; y < kSize; ++y) {
    const bool changed = !std::equal(before.begin() + y * kSize, before.begin() + (y + 1) * kSize,
                                     raster.page_pixels(0) + y * kSize);
    if (changed) {
      EXPECT_TRUE(y >= rows.first && y < rows.end) << "row " << y << " changed, untold";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Raster, DrawnRowsTest,
    ::testing::Values(Drawing{"put", [](Raster& r) { r.put(3, 17, kInk); }},
                      Drawing{"hline", [](Raster& r) { r.hline(-5, 50, 9, kInk); }},
                      Drawing{"steep_line_off_the_top", [](Raster& r) { r.line(2, -30, 20, 25, kInk); }},
                      Drawing{"rectangle", [](Raster& r) { r.rectangle(5, 6, 30, 33, kInk); }},
                      Drawing{"ellipse_past_the_bottom", [](Raster& r) { r.ellipse(20, 35, 0, 360, 15, 12, kInk); }},
                      Drawing{"flood_fill", [](Raster& r) { r.flood_fill(10, 10, kInk, kFill); },
                              [](Raster& r) { r.rectangle(5, 6, 30, 33, kInk); }},
                      Drawing{"glyph", [](Raster& r) { r.glyph(0, kFont8x8['A'], 8, 4, 30, kInk, 0); }},
                      Drawing{"scroll", [](Raster& r) { r.scroll_up(0, 8); },
                              [](Raster& r) { r.put(1, 39, kInk); }},
                      Drawing{"clear", [](Raster& r) { r.clear(kFill); }},
                      // drawn on the hidden page, then shown: nothing of the shown one changed
                      Drawing{"other_page", [](Raster& r) {
                                r.set_active_page(1);
                                r.hline(0, 39, 20, kInk);
                                r.set_active_page(0);
                              }}),
    CaseName{});

}  // namespace
}  // namespace rc::test
