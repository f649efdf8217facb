// linexform: transformations of one line segment in homogeneous
// coordinates, a screen each: five in the plane, then three in space.
//
// A point is a row vector, (x, y, w) in the plane and (x, y, z, w) in
// space, and a transformation is that row times its matrix: 3 x 3 in the
// plane, 4 x 4 in space, with the translation in the last row. After every
// transformation the weight w is 1 again.
//
// The model origin is the centre of the screen, x to the right, y upwards,
// one unit a pixel. Space is drawn in an oblique projection, z running
// towards the lower left at 45 degrees.
//
// Every screen shows its caption, the axes, the segment before the
// transformation in green and after it in red, and waits for a key.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "linexform.h"

#include "console.h"
#include "screen.h"

using Int = int16_t;

// --- from model to screen ---

// The screen column of model x: x = 0 is the centre column.
double ScreenX(double x) { return getmaxx() / 2 + x; }

// The screen row of model y: y = 0 is the centre row, and y grows upwards
// while rows grow downwards.
double ScreenY(double y) { return getmaxy() / 2 - y; }

// --- drawing in the plane ---

// The two axes in magenta, across the whole screen through the model origin.
void DrawAxes2D() {
  setcolor(MAGENTA);
  line(0, getmaxy() / 2, getmaxx(), getmaxy() / 2);
  line(getmaxx() / 2, 0, getmaxx() / 2, getmaxy());
}

// The segment from p1 to p2 in the current colour, its ends rounded to pixels.
void DrawLine2D(PlanePoint p1, PlanePoint p2) {
  line(roundint(ScreenX(p1.x)), roundint(ScreenY(p1.y)), roundint(ScreenX(p2.x)), roundint(ScreenY(p2.y)));
}

// --- the row vector times the matrix ---

namespace {

// result = row · m: entry j of the result is the sum of row[i] · m[i][j]
// over the rows i of m, in order.
template <std::size_t N>
void RowTimesMatrix(const double (&row)[N], const double (&m)[N][N], double (&result)[N]) {
  for (std::size_t j = 0; j < N; ++j) {
    result[j] = 0;
    for (std::size_t i = 0; i < N; ++i) result[j] += row[i] * m[i][j];
  }
}

// Replaces p by the row (x, y, w) times m, with the weight set to 1.
void Transform(PlanePoint& p, const double (&m)[3][3]) {
  const double row[3] = {p.x, p.y, p.w};
  double result[3];
  RowTimesMatrix(row, m, result);
  p.x = result[0];
  p.y = result[1];
  p.w = 1;
}

// Replaces p by the row (x, y, z, w) times m, with the weight set to 1.
void Transform(SpacePoint& p, const double (&m)[4][4]) {
  const double row[4] = {p.x, p.y, p.z, p.w};
  double result[4];
  RowTimesMatrix(row, m, result);
  p.x = result[0];
  p.y = result[1];
  p.z = result[2];
  p.w = 1;
}

// π to the precision of the course's reals.
constexpr double kPi = 3.1415926535883045;

// An angle in degrees as radians: multiplied by π first, then divided by
// 180, so it rounds as the course's programs round it.
double Radians(double angle) { return angle * kPi / 180; }

}  // namespace

// --- transformations of the plane ---

// Moves p by (dx, dy).
void Translate2D(PlanePoint& p, Int dx, Int dy) {
  // To write: move p by (dx, dy). Build the 3 x 3 matrix of the translation
  // for p as the row (x, y, w): the upper rows keep x and y, the last row
  // adds dx and dy and keeps w. Apply it with Transform(p, m), which also
  // sets w back to 1.
}

// Turns p about the model origin by `angle` degrees, counter-clockwise on
// the screen for a positive angle.
void Rotate2D(PlanePoint& p, double angle) {
  // To write: turn p about the model origin by `angle` degrees,
  // counter-clockwise on the screen for a positive angle (model y grows
  // upwards). Convert the angle with Radians, which multiplies by pi before
  // dividing by 180, as the course rounds it. Build the 3 x 3 matrix for p
  // as the row (x, y, w): the point (1, 0) goes to (cos t, sin t), and the
  // last row and column keep w. Apply it with Transform(p, m).
  //
  // Pitfall: the matrix for a row vector is the transpose of the one for a
  // column vector; the transpose turns the other way.
}

// Stretches p from the model origin by sx along x and sy along y. In the
// plane the scaled coordinates are rounded to whole numbers, halves away
// from zero.
void Scale2D(PlanePoint& p, double sx, double sy) {
  // To write: stretch p from the model origin by sx along x and sy along y,
  // with a 3 x 3 matrix for p as the row (x, y, w) applied by Transform(p, m).
  // Then round p.x and p.y to whole numbers with roundint (halves away from
  // zero): in the plane the scaled coordinates are kept whole.
}

// --- drawing in space ---

// The segment from p1 to p2 in the current colour, in oblique projection:
// a point is drawn at the model position (x − z, y − z), so a unit of z
// moves it a pixel to the left and a pixel down.
void DrawLine3D(SpacePoint p1, SpacePoint p2) {
  line(roundint(ScreenX(p1.x - p1.z)), roundint(ScreenY(p1.y - p1.z)), roundint(ScreenX(p2.x - p2.z)),
       roundint(ScreenY(p2.y - p2.z)));
}

// The three axes in magenta from the model origin, projected like the
// segments. On a 640 x 480 screen x reaches the right edge and y one row
// beyond the top edge.
void DrawAxes3D() {
  const SpacePoint origin{0, 0, 0, 1};
  setcolor(MAGENTA);
  DrawLine3D(origin, SpacePoint{320, 0, 0, 1});
  DrawLine3D(origin, SpacePoint{0, 240, 0, 1});
  DrawLine3D(origin, SpacePoint{0, 0, 200, 1});
}

// --- transformations of space ---

// Moves p by (dx, dy, dz).
void Translate3D(SpacePoint& p, Int dx, Int dy, Int dz) {
  const double m[4][4] = {
      {1, 0, 0, 0},
      {0, 1, 0, 0},
      {0, 0, 1, 0},
      {double(dx), double(dy), double(dz), 1},
  };
  Transform(p, m);
}

// Stretches p from the model origin by sx, sy and sz along the axes. Unlike
// the plane's scaling it keeps fractions; only drawing rounds.
void Scale3D(SpacePoint& p, double sx, double sy, double sz) {
  const double m[4][4] = {
      {sx, 0, 0, 0},
      {0, sy, 0, 0},
      {0, 0, sz, 0},
      {0, 0, 0, 1},
  };
  Transform(p, m);
}

// Turns p about the z axis by `angle` degrees; z stays as it is. A
// positive angle turns x towards y, counter-clockwise on the screen.
void RotateZ3D(SpacePoint& p, double angle) {
  const double t = Radians(angle);
  const double m[4][4] = {
      {std::cos(t), std::sin(t), 0, 0},
      {-std::sin(t), std::cos(t), 0, 0},
      {0, 0, 1, 0},
      {0, 0, 0, 1},
  };
  Transform(p, m);
}

// --- the screens ---

namespace {

// The segment's ends, in the plane and in space; every screen sets them
// afresh, so nothing carries over from one screen to the next.
PlanePoint A, B;
SpacePoint P1, P2;

// Where every caption's top-left corner stands.
constexpr int kCaptionX = 50, kCaptionY = 50;

// Every screen starts with its caption in white.
void ShowCaption(const char* caption) {
  setcolor(WHITE);
  outtextxy(kCaptionX, kCaptionY, caption);
}

// The plane segment in a colour: green before the transformation, red after.
void ShowPlaneSegment(int colour) {
  setcolor(colour);
  DrawLine2D(A, B);
}

// The space segment likewise.
void ShowSpaceSegment(int colour) {
  setcolor(colour);
  DrawLine3D(P1, P2);
}

// Every screen is held until a key; which key does not matter.
void WaitForKey() { getch(); }

// Screen 1: an upright segment turned 20 degrees about the origin.
void RotationScreen() {
  constexpr double kAngle = 20;
  ShowCaption("поворот относительно начала координат");
  DrawAxes2D();
  A = {100, 60, 1};
  B = {100, -60, 1};
  ShowPlaneSegment(GREEN);
  Rotate2D(A, kAngle);
  Rotate2D(B, kAngle);
  ShowPlaneSegment(RED);
  WaitForKey();
}

// Screen 2: a segment moved by (30, 80); its lower end lands on the x axis.
void TranslationScreen() {
  constexpr Int kDx = 30, kDy = 80;
  ShowCaption("перемещение относительно начала координат");
  DrawAxes2D();
  A = {100, 60, 1};
  B = {120, -80, 1};
  ShowPlaneSegment(GREEN);
  Translate2D(A, kDx, kDy);
  Translate2D(B, kDx, kDy);
  ShowPlaneSegment(RED);
  WaitForKey();
}

// Screen 3: a segment doubled from the origin.
void ScalingScreen() {
  constexpr double kSx = 2.0, kSy = 2.0;
  ShowCaption("масштабирование");
  DrawAxes2D();
  A = {90, 40, 1};
  B = {100, -60, 1};
  ShowPlaneSegment(GREEN);
  Scale2D(A, kSx, kSy);
  Scale2D(B, kSx, kSy);
  ShowPlaneSegment(RED);
  WaitForKey();
}

// Screen 4: a segment turned 7 degrees about the point (100, 0), which is
// its upper end's foot on the x axis, not its midpoint (115, 5): each end
// is moved so that the pivot lies at the origin and turned, then both are
// moved back. The caption is cut short as the course's program has it.
void AboutCentreScreen() {
  constexpr Int kPivotX = 100, kPivotY = 0;
  constexpr double kAngle = 7.0;
  ShowCaption("вращение прямой относительно ее центра  -перенос-вращение-перено");
  DrawAxes2D();
  A = {100, 60, 1};
  B = {130, -50, 1};
  ShowPlaneSegment(GREEN);
  Translate2D(A, -kPivotX, -kPivotY);
  Rotate2D(A, kAngle);
  Translate2D(B, -kPivotX, -kPivotY);
  Rotate2D(B, kAngle);
  Translate2D(A, kPivotX, kPivotY);
  Translate2D(B, kPivotX, kPivotY);
  ShowPlaneSegment(RED);
  WaitForKey();
}

// Screen 5: a segment turned 7 degrees about the point (40, 60), which is
// marked by a white pixel: both ends moved so that the pivot lies at the
// origin, both turned, both moved back.
void AboutPointScreen() {
  constexpr Int kPivotX = 40, kPivotY = 60;
  constexpr double kAngle = 7.0;
  ShowCaption("вращение прямой относительно точки -перенос-вращение-перенос");
  DrawAxes2D();
  putpixel(roundint(ScreenX(kPivotX)), roundint(ScreenY(kPivotY)), WHITE);
  A = {90, 60, 1};
  B = {110, -60, 1};
  ShowPlaneSegment(GREEN);
  Translate2D(A, -kPivotX, -kPivotY);
  Translate2D(B, -kPivotX, -kPivotY);
  Rotate2D(A, kAngle);
  Rotate2D(B, kAngle);
  Translate2D(A, kPivotX, kPivotY);
  Translate2D(B, kPivotX, kPivotY);
  ShowPlaneSegment(RED);
  WaitForKey();
}

// Screen 6: a segment parallel to the z axis moved down by 100.
void SpaceTranslationScreen() {
  constexpr Int kDx = 0, kDy = -100, kDz = 0;
  ShowCaption("Перемещение прямой");
  DrawAxes3D();
  P1 = {150, 100, 0, 1};
  P2 = {150, 100, 150, 1};
  ShowSpaceSegment(GREEN);
  Translate3D(P1, kDx, kDy, kDz);
  Translate3D(P2, kDx, kDy, kDz);
  ShowSpaceSegment(RED);
  WaitForKey();
}

// Screen 7: the same segment halved from the origin.
void SpaceScalingScreen() {
  constexpr double kSx = 0.5, kSy = 0.5, kSz = 0.5;
  ShowCaption("Масштабирование");
  DrawAxes3D();
  P1 = {150, 100, 0, 1};
  P2 = {150, 100, 150, 1};
  ShowSpaceSegment(GREEN);
  Scale3D(P1, kSx, kSy, kSz);
  Scale3D(P2, kSx, kSy, kSz);
  ShowSpaceSegment(RED);
  WaitForKey();
}

// Screen 8: a segment parallel to the y axis turned 10 degrees clockwise
// about the z axis.
void SpaceRotationScreen() {
  constexpr double kAngle = -10.0;
  ShowCaption("поворот прямой относительно оси Z");
  DrawAxes3D();
  P1 = {150, 0, 50, 1};
  P2 = {150, 150, 50, 1};
  ShowSpaceSegment(GREEN);
  RotateZ3D(P1, kAngle);
  RotateZ3D(P2, kAngle);
  ShowSpaceSegment(RED);
  WaitForKey();
}

}  // namespace

// Starts graphics without checking the result, so a failed start ends the
// program at its first drawing call; shows the screens one after another
// on a cleared screen; leaves graphics after the last.
void program_main() {
  Int gdriver = DETECT;
  Int gmode = 0;  // chosen by initgraph under automatic detection
  initgraph(gdriver, gmode, "");
  RotationScreen();
  cleardevice();
  TranslationScreen();
  cleardevice();
  ScalingScreen();
  cleardevice();
  AboutCentreScreen();
  cleardevice();
  AboutPointScreen();
  cleardevice();
  SpaceTranslationScreen();
  cleardevice();
  SpaceScalingScreen();
  cleardevice();
  SpaceRotationScreen();
  closegraph();
}
