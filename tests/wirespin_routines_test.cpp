// The projection and the turn that wirespin and solidspin share.
#include <gtest/gtest.h>

#include <cmath>

#include "perspective.h"
#include "wirespin.h"

namespace {

// The product is rounded before the centre is added: -2.5 rounds away from
// zero to -3, so the column is 317, not 318.
TEST(Perspective, RoundsTheProductBeforeAddingTheCentre) {
  int16_t sx, sy;
  ProjectPoint(0, -2.5, 2.5, sx, sy, 240);
  EXPECT_EQ(sx, 317);
  EXPECT_EQ(sy, 237);
}

// The 4 x 4 turn is the 3 x 3 one with a fourth row and column of the
// identity, and turning by it keeps a point's height and distance from the axis.
TEST(Perspective, TurnKeepsHeightAndDistanceFromTheAxis) {
  Matrix3 three;
  Matrix4 four;
  SetRotation(0.3, three);
  SetRotation(0.3, four);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(three[i][j], four[i][j]);
  EXPECT_EQ(four[3], (std::array<double, 4>{0, 0, 0, 1}));
  EXPECT_EQ(four[0][3], 0);

  double x = 120, y = 120, z = -120;
  for (int frame = 0; frame < 360; ++frame) RotatePoint(x, y, z, three);
  EXPECT_EQ(z, -120);
  EXPECT_NEAR(std::hypot(x, y), std::hypot(120, 120), 1e-9);
}

}  // namespace
