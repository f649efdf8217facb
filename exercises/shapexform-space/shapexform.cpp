// shapexform: translation, rotation and scaling of one segment, first in
// the plane with 3 x 3 homogeneous matrices, then in space with 4 x 4 ones
// drawn in cavalier projection. Each transformation has two screens: the
// segment as it is, then the segment through the matrix.
//
// Points are rows multiplied on the right by the matrix: the upper rows
// hold the linear part, the last row the translation. The origin of every
// transformation is the top-left corner of the screen, x to the right and
// y downwards; the axes drawn through the middle do not move it.
#include "shapexform.h"

#include <cmath>
#include <cstdint>

#include "console.h"
#include "screen.h"

using Int = int16_t;

namespace {

// The segment, in screen coordinates, and the same segment in space.
constexpr double kPlaneEnds[2][2] = {{350, 220}, {400, 100}};
constexpr double kSpaceEnds[2][3] = {{350, 220, 20}, {400, 100, 40}};

// The angles, in radians: 30 degrees in the plane, 18 about the y axis.
constexpr double kPlaneAngle = 0.5235987755986571;
constexpr double kSpaceAngle = 0.31415926535919425;
// The cavalier projection's receding axis, at 45 degrees.
constexpr double kReceding = 0.7853981633970761;

}  // namespace

// --- axes ---

// The plane's axes through the middle of the screen, in red.
void DrawPlaneAxes() {
  setcolor(RED);
  line(0, getmaxy() / 2, getmaxx(), getmaxy() / 2);
  line(getmaxx() / 2, 0, getmaxx() / 2, getmaxy());
}

// The space's axes from the middle of the screen, in red: x to the right,
// y up, z receding towards the lower left.
void DrawSpaceAxes() {
  setcolor(RED);
  const Int cx = getmaxx() / 2, cy = getmaxy() / 2;
  line(520, cy, cx, cy);
  line(cx, 70, cx, cy);
  line(cx, cy, 220, 360);
}

// --- the segment through a matrix ---

// Both ends as rows (x, y, 1) times m, then the segment between them in blue.
void DrawPlaneSegment(PlaneMatrix m) {
  double ends[2][2];
  for (int i = 0; i < 2; ++i) {
    const double x = kPlaneEnds[i][0], y = kPlaneEnds[i][1];
    ends[i][0] = x * m[0][0] + y * m[1][0] + m[2][0];
    ends[i][1] = x * m[0][1] + y * m[1][1] + m[2][1];
  }
  setcolor(BLUE);
  line(roundint(ends[0][0]), roundint(ends[0][1]), roundint(ends[1][0]), roundint(ends[1][1]));
}

// Both ends as rows (x, y, z, 1) times m, each put on the screen by the
// cavalier projection: z recedes at 45 degrees towards the lower left, at
// full length. Then the segment between them in blue.
void DrawSpaceSegment(SpaceMatrix m) {
  // To write: the space segment through the matrix m, in cavalier
  // projection. Take each end of kSpaceEnds, first (350, 220, 20) then
  // (400, 100, 40), as the row (x, y, z, 1) and multiply it on the right by
  // m: entry c (0 to 2) of the result is x m[0][c] + y m[1][c] + z m[2][c] +
  // m[3][c], added in that order. Put it on the screen with z receding at
  // 45 degrees (kReceding) towards the lower left at full length: screen x
  // is x - z sin(kReceding), screen y is y + z sin(kReceding). Then
  // setcolor(BLUE) and one line from the first end to the second, each
  // coordinate rounded with roundint.
  //
  // Pitfalls: the last row is the translation, so the matrix is read by
  // columns; and it is the transformed z that recedes, not the z of the end
  // as it was: a translation along z moves the drawn segment down and left.
}

// --- the matrices; the last column is never used and stays 0 ---

// Translation by (20, 62).
PlaneMatrix PlaneTranslation() {
  return {{{1, 0, 0},
           {0, 1, 0},
           {20, 62, 0}}};
}

// Rotation by 30 degrees about the top-left corner; y grows downwards, so
// the segment turns clockwise on the screen.
PlaneMatrix PlaneRotation() {
  const double a = kPlaneAngle;
  return {{{std::cos(a), std::sin(a), 0},
           {-std::sin(a), std::cos(a), 0},
           {0, 0, 0}}};
}

// Scaling by 0.5 in x and 0.4 in y, towards the top-left corner.
PlaneMatrix PlaneScaling() {
  return {{{0.5, 0, 0},
           {0, 0.4, 0},
           {0, 0, 0}}};
}

// Translation by (15, 62, 32).
SpaceMatrix SpaceTranslation() {
  // To write: the matrix that moves a point by (15, 62, 32). A point is the
  // row (x, y, z, 1) times the matrix, so the translation stands in the last
  // row. The last column is never used: leave it 0.
  return {};
}

// Rotation by 18 degrees about the y axis.
SpaceMatrix SpaceRotation() {
  // To write: the matrix that turns a point by kSpaceAngle (18 degrees, in
  // radians) about the y axis: y stays as it is, the point (1, 0, 0) goes to
  // (cos b, 0, -sin b) and (0, 0, 1) to (sin b, 0, cos b). No translation;
  // the last column is never used: leave it 0.
  return {};
}

// Scaling by 0.6, 0.3 and 0.9.
SpaceMatrix SpaceScaling() {
  // To write: the matrix that scales a point by 0.6 in x, 0.3 in y and 0.9
  // in z, towards the origin (the top-left corner). No translation; the last
  // column is never used: leave it 0.
  return {};
}

// --- the screens ---

namespace {

// The segment as it stands, drawn straight from fixed screen points.
void ReferenceScreen(void (*DrawAxes)(), Int x1, Int y1, Int x2, Int y2) {
  cleardevice();
  DrawAxes();
  setcolor(BLUE);
  line(x1, y1, x2, y2);
  getch();
}

// The caption is drawn before the axes, so it keeps the blue of the last segment.
void PlaneScreen(const char* caption, PlaneMatrix m) {
  cleardevice();
  outtextxy(250, 150, caption);
  DrawPlaneAxes();
  DrawPlaneSegment(m);
  getch();
}

void SpaceScreen(const char* caption, SpaceMatrix m) {
  cleardevice();
  outtextxy(250, 150, caption);
  DrawSpaceAxes();
  DrawSpaceSegment(m);
  getch();
}

}  // namespace

// Twelve screens, a key each. The program ends in graphics: it never calls closegraph.
void program_main() {
  cleartext();
  Int gdriver = DETECT, gmode = 0;
  initgraph(gdriver, gmode, "");

  ReferenceScreen(DrawPlaneAxes, 350, 220, 400, 100);
  PlaneScreen("Перенос", PlaneTranslation());
  ReferenceScreen(DrawPlaneAxes, 350, 220, 400, 100);
  PlaneScreen("Поворот", PlaneRotation());
  ReferenceScreen(DrawPlaneAxes, 350, 220, 400, 100);
  PlaneScreen("Масштабирование", PlaneScaling());

  // the space segment in projection as the identity would draw it is one
  // pixel to the right at its first end; the reference is drawn as fixed
  ReferenceScreen(DrawSpaceAxes, 335, 234, 372, 128);
  SpaceScreen("Перенос", SpaceTranslation());
  ReferenceScreen(DrawSpaceAxes, 350, 220, 400, 100);
  SpaceScreen("Поворот", SpaceRotation());
  ReferenceScreen(DrawSpaceAxes, 350, 220, 400, 100);
  SpaceScreen("Масштабирование", SpaceScaling());
}
