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
  // To write: the plane segment through the matrix m. Take each end of
  // kPlaneEnds, first (350, 220) then (400, 100), as the row (x, y, 1) and
  // multiply it on the right by m: entry j of the result is x m[0][j] +
  // y m[1][j] + m[2][j], added in that order (the upper rows hold the linear
  // part, the last row the translation; the last column is never used).
  // Then setcolor(BLUE) and one line from the first end to the second, each
  // coordinate rounded with roundint.
  //
  // Pitfall: with a point as a row the matrix is read by columns; reading it
  // by rows (m[j][0] ...) applies the transpose, which moves nothing for a
  // scaling but turns a rotation the other way and loses the translation.
}

// Both ends as rows (x, y, z, 1) times m, each put on the screen by the
// cavalier projection: z recedes at 45 degrees towards the lower left, at
// full length. Then the segment between them in blue.
void DrawSpaceSegment(SpaceMatrix m) {
  double ends[2][2];
  for (int i = 0; i < 2; ++i) {
    const double x = kSpaceEnds[i][0], y = kSpaceEnds[i][1], z = kSpaceEnds[i][2];
    double v[3];
    for (int c = 0; c < 3; ++c) v[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
    ends[i][0] = v[0] - v[2] * std::sin(kReceding);
    ends[i][1] = v[1] + v[2] * std::sin(kReceding);
  }
  setcolor(BLUE);
  line(roundint(ends[0][0]), roundint(ends[0][1]), roundint(ends[1][0]), roundint(ends[1][1]));
}

// --- the matrices; the last column is never used and stays 0 ---

// Translation by (20, 62).
PlaneMatrix PlaneTranslation() {
  // To write: the matrix that moves a point by (20, 62). A point is the row
  // (x, y, 1) times the matrix, so the translation stands in the last row
  // and the upper rows keep x and y as they are. The last column is never
  // used: leave it 0.
  return {};
}

// Rotation by 30 degrees about the top-left corner; y grows downwards, so
// the segment turns clockwise on the screen.
PlaneMatrix PlaneRotation() {
  // To write: the matrix that turns a point by kPlaneAngle (30 degrees, in
  // radians) about the top-left corner of the screen. For a row vector
  // (x, y, 1) the point (1, 0) must go to (cos a, sin a); y grows downwards,
  // so that turn is clockwise on the screen. No translation; the last column
  // is never used: leave it 0.
  return {};
}

// Scaling by 0.5 in x and 0.4 in y, towards the top-left corner.
PlaneMatrix PlaneScaling() {
  // To write: the matrix that scales a point by 0.5 in x and 0.4 in y,
  // towards the top-left corner of the screen (not the drawn axes). No
  // translation; the last column is never used: leave it 0.
  return {};
}

// Translation by (15, 62, 32).
SpaceMatrix SpaceTranslation() {
  return {{{1, 0, 0, 0},
           {0, 1, 0, 0},
           {0, 0, 1, 0},
           {15, 62, 32, 0}}};
}

// Rotation by 18 degrees about the y axis.
SpaceMatrix SpaceRotation() {
  const double b = kSpaceAngle;
  return {{{std::cos(b), 0, -std::sin(b), 0},
           {0, 1, 0, 0},
           {std::sin(b), 0, std::cos(b), 0},
           {0, 0, 0, 0}}};
}

// Scaling by 0.6, 0.3 and 0.9.
SpaceMatrix SpaceScaling() {
  return {{{0.6, 0, 0, 0},
           {0, 0.3, 0, 0},
           {0, 0, 0.9, 0},
           {0, 0, 0, 0}}};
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
