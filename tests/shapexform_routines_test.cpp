// shapexform's projection on its own: the identity matrix through the
// space drawing, pixel by pixel.
#include <gtest/gtest.h>

#include "screen.h"
#include "shapexform.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

// The projection rounds (335.86, 234.14) to (336, 234): one pixel right of
// the reference line that screen 7 draws from fixed points.
TEST(Projection, IdentityDrawsOnePixelRightOfTheReference) {
  HeadlessGraphics run;
  ASSERT_TRUE(run.started());
  SpaceMatrix identity{};
  for (int i = 0; i < 4; ++i) identity[i][i] = 1;
  DrawSpaceSegment(identity);
  EXPECT_EQ(getpixel(336, 234), BLUE);
  EXPECT_EQ(getpixel(335, 234), BLACK);
  EXPECT_EQ(getpixel(372, 128), BLUE);
  EXPECT_EQ(getpixel(373, 128), BLACK);
}

}  // namespace
}  // namespace rc::test
