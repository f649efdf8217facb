// linexform's transformations on single points, in-process: what each keeps
// and what it rounds, and the mapping to the screen on a smaller screen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "linexform.h"
#include "screen.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

// The results are given to two decimals.
constexpr double kHundredth = 0.005;

struct PlaneTurn {
  PlanePoint before;
  double angle, x, y;
};

// The ends of screen 1, turned 20 degrees about the origin.
TEST(Rotate2D, TurnsAboutTheOriginKeepingTheLength) {
  const PlaneTurn turns[] = {{{100, 60, 1}, 20, 73.45, 90.58}, {{100, -60, 1}, 20, 114.49, -22.18}};
  for (const PlaneTurn& turn : turns) {
    PlanePoint p = turn.before;
    Rotate2D(p, turn.angle);
    EXPECT_NEAR(p.x, turn.x, kHundredth);
    EXPECT_NEAR(p.y, turn.y, kHundredth);
    EXPECT_DOUBLE_EQ(std::hypot(p.x, p.y), std::hypot(turn.before.x, turn.before.y));
  }
}

// The ends of screen 8, turned 10 degrees clockwise about the z axis: each
// keeps its distance from the axis and its z, so the segment keeps its length.
TEST(RotateZ3D, TurnsAboutTheZAxisKeepingLengthAndHeight) {
  struct SpaceTurn {
    SpacePoint before;
    double x, y;
  };
  const SpaceTurn turns[] = {{{150, 0, 50, 1}, 147.72, -26.05}, {{150, 150, 50, 1}, 173.77, 121.67}};
  SpacePoint ends[2];
  for (int i = 0; i < 2; ++i) {
    SpacePoint& p = ends[i] = turns[i].before;
    RotateZ3D(p, -10.0);
    EXPECT_NEAR(p.x, turns[i].x, kHundredth);
    EXPECT_NEAR(p.y, turns[i].y, kHundredth);
    EXPECT_EQ(p.z, 50);
    EXPECT_DOUBLE_EQ(std::hypot(p.x, p.y), std::hypot(turns[i].before.x, turns[i].before.y));
  }
  EXPECT_NEAR(std::hypot(ends[1].x - ends[0].x, ends[1].y - ends[0].y), 150, 1e-9);
}

// A half turn shows which π the degrees are converted with: the course's
// π falls short of the true one by about 1.5e-12, and sin of it is that gap.
TEST(Rotate2D, ConvertsDegreesWithTheCoursesPi) {
  const double kTruePi = 3.14159265358979323846, kCoursePi = 3.1415926535883045;
  PlanePoint p{1, 0, 1};
  Rotate2D(p, 180);
  EXPECT_DOUBLE_EQ(p.x, -1);
  EXPECT_NEAR(p.y, kTruePi - kCoursePi, 1e-15);
}

// The plane's scaling rounds, halves away from zero; the space's keeps fractions.
TEST(Scaling, PlaneRoundsAndSpaceKeepsFractions) {
  struct Case {
    double coordinate, factor, plane, space;
  };
  const Case cases[] = {
      {45, 0.5, 23, 22.5}, {-45, 0.5, -23, -22.5}, {150, 0.5, 75, 75}, {44.6, 2.0, 89, 89.2},
  };
  for (const Case& c : cases) {
    PlanePoint plane{c.coordinate, c.coordinate, 1};
    Scale2D(plane, c.factor, c.factor);
    EXPECT_EQ(plane.x, c.plane) << c.coordinate << " by " << c.factor;
    EXPECT_EQ(plane.y, c.plane) << c.coordinate << " by " << c.factor;

    SpacePoint space{c.coordinate, c.coordinate, c.coordinate, 1};
    Scale3D(space, c.factor, c.factor, c.factor);
    EXPECT_DOUBLE_EQ(space.x, c.space) << c.coordinate << " by " << c.factor;
    EXPECT_DOUBLE_EQ(space.y, c.space) << c.coordinate << " by " << c.factor;
    EXPECT_DOUBLE_EQ(space.z, c.space) << c.coordinate << " by " << c.factor;
  }
}

// The offset stands in the matrix's last row, so it counts w times; the
// result has weight 1 again.
TEST(Translation, AddsTheOffsetTimesTheWeight) {
  PlanePoint plane{10, 20, 2};
  Translate2D(plane, 30, -80);
  EXPECT_EQ(plane.x, 70);
  EXPECT_EQ(plane.y, -140);
  EXPECT_EQ(plane.w, 1);

  SpacePoint space{10, 20, 30, 2};
  Translate3D(space, 1, -2, 3);
  EXPECT_EQ(space.x, 12);
  EXPECT_EQ(space.y, 16);
  EXPECT_EQ(space.z, 36);
  EXPECT_EQ(space.w, 1);
}

TEST(Weight, EveryTransformationSetsItToOne) {
  const std::function<void(PlanePoint&)> plane_transforms[] = {
      [](PlanePoint& p) { Translate2D(p, 30, 80); },
      [](PlanePoint& p) { Rotate2D(p, 20); },
      [](PlanePoint& p) { Scale2D(p, 2, 2); },
  };
  for (const auto& transform : plane_transforms) {
    PlanePoint p{10, 20, 2};
    transform(p);
    EXPECT_EQ(p.w, 1);
  }
  const std::function<void(SpacePoint&)> space_transforms[] = {
      [](SpacePoint& p) { Translate3D(p, 0, -100, 0); },
      [](SpacePoint& p) { Scale3D(p, 0.5, 0.5, 0.5); },
      [](SpacePoint& p) { RotateZ3D(p, -10); },
  };
  for (const auto& transform : space_transforms) {
    SpacePoint p{10, 20, 30, 2};
    transform(p);
    EXPECT_EQ(p.w, 1);
  }
}

// On the 640 x 350 screen the origin is the pixel (319, 174), and the axes
// and the segments move with it.
TEST(Mapping, FollowsTheScreenCentre) {
  HeadlessRun run;
  int16_t driver = VGA, mode = VGAMED;
  initgraph(driver, mode, "");
  ASSERT_EQ(graphresult(), grOk);
  EXPECT_EQ(ScreenX(0), 319);
  EXPECT_EQ(ScreenY(0), 174);
  EXPECT_EQ(ScreenY(-0.5), 174.5);

  DrawAxes2D();
  EXPECT_EQ(getpixel(0, 174), MAGENTA);
  EXPECT_EQ(getpixel(639, 174), MAGENTA);
  EXPECT_EQ(getpixel(319, 349), MAGENTA);
  EXPECT_EQ(getpixel(0, 175), BLACK);

  // a unit of z moves the drawn point a pixel left and a pixel down
  setcolor(GREEN);
  DrawLine3D(SpacePoint{100, 0, 0, 1}, SpacePoint{100, 0, 10, 1});
  EXPECT_EQ(getpixel(419, 174), GREEN);
  EXPECT_EQ(getpixel(409, 184), GREEN);
  EXPECT_EQ(getpixel(408, 185), BLACK);
}

}  // namespace
}  // namespace rc::test
