// stepturn's matrix and one-step turn on their own, for steps and points
// that a run of the program never shows.
#include <gtest/gtest.h>

#include <cmath>

#include "console.h"
#include "stepturn.h"

namespace rc::test {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519945762;
const double kSteps[] = {1, -1, 30, -73, 90, 200};

// Sets the centre and the step, in degrees, and builds the matrix.
void make_matrix(double degrees) {
  cx = 350;
  cy = 250;
  a = degrees * kRadiansPerDegree;
  MakeStepMatrix();
}

// The first and last rows keep the column's ones; rows 2 and 3 rotate and
// carry the translation that keeps the centre where it is.
TEST(StepMatrix, RotatesAboutTheFirstAxisAndKeepsTheCentre) {
  for (double degrees : kSteps) {
    SCOPED_TRACE(degrees);
    make_matrix(degrees);
    const double c = std::cos(a), s = std::sin(a);
    // the translation entries are checked against their closed forms below
    const Matrix4 expected = {{{1, 0, 0, 0},
                               {0, c, s, StepMatrix[1][3]},
                               {0, -s, c, StepMatrix[2][3]},
                               {0, 0, 0, 1}}};
    EXPECT_EQ(StepMatrix, expected);
    EXPECT_NEAR(StepMatrix[1][3], cx * (1 - c) - cy * s, 1e-9);
    EXPECT_NEAR(StepMatrix[2][3], cy * (1 - c) + cx * s, 1e-9);
  }
}

// One step is the turn about the centre in closed form, rounded to pixels;
// the first point is the centre itself, which stays put.
TEST(StepPoint, TurnsAPointAboutTheCentreToTheNearestPixel) {
  const Vertex points[] = {{350, 250}, {0, 0}, {639, 479}, {300, 300}, {-20, 700}};
  for (double degrees : kSteps) {
    make_matrix(degrees);
    const double c = std::cos(a), s = std::sin(a);
    for (Vertex p : points) {
      SCOPED_TRACE(testing::Message() << degrees << " degrees, (" << p.x << ", " << p.y << ")");
      Vertex w = p;
      StepPoint(w);
      EXPECT_EQ(w.x, roundint(cx + (p.x - cx) * c + (p.y - cy) * s));
      EXPECT_EQ(w.y, roundint(cy - (p.x - cx) * s + (p.y - cy) * c));
    }
  }
}

}  // namespace
}  // namespace rc::test
