// pivotturn: a rectangle turned about a point by an angle, both entered by
// the user, with one 3 x 3 homogeneous matrix. The matrix moves the centre
// to the origin, rotates and moves it back, all in one product, so each
// vertex needs a single multiplication.
//
// Points are columns (x, y, 1) multiplied on the left by the matrix. Screen
// y grows downwards, so a positive angle turns the figure counter-clockwise
// as seen on the screen.
#include "pivotturn.h"

#include <cmath>

#include "console.h"
#include "graphinit.h"
#include "screen.h"

using Int = int16_t;

// The figure, the centre, the angle and the matrix, as the cycle leaves them.
Vertex V1, V2, V3, V4;
Int cx, cy;
double a;
std::array<std::array<double, 3>, 3> PivotMatrix;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519945762;

// The rectangle every cycle starts from: 50 wide, 20 high.
constexpr Vertex kStart[4] = {{300, 300}, {350, 300}, {350, 280}, {300, 280}};

char Answer;

// The mode variable handed to initgraph; zero at the start, then whatever
// the previous cycle's start of graphics left in it.
Int GraphMode;

}  // namespace

// Rotation by a about (cx, cy). The last column is where the origin goes:
// -(cx, cy) rotated, plus (cx, cy), each sum in the lecture's bracketing.
void MakePivotMatrix() {
  const double x = cx, y = cy;
  PivotMatrix = {{{std::cos(a), std::sin(a), ((-x) * std::cos(a) - y * std::sin(a)) + x},
                  {-std::sin(a), std::cos(a), (x * std::sin(a) - y * std::cos(a)) + y},
                  {0, 0, 1}}};
}

// The vertex as the column (x, y, 1), times the matrix, rounded back to pixels.
void PivotPoint(Vertex& p) {
  const double v[3] = {double(p.x), double(p.y), 1};
  double r[2];
  for (int j = 0; j < 2; ++j) {
    r[j] = 0;
    for (int k = 0; k < 3; ++k) r[j] = r[j] + PivotMatrix[j][k] * v[k];
  }
  p.x = roundint(r[0]);
  p.y = roundint(r[1]);
}

// The four sides, V1 to V2 to V3 to V4 and back.
void DrawQuad() {
  line(V1.x, V1.y, V2.x, V2.y);
  line(V2.x, V2.y, V3.x, V3.y);
  line(V3.x, V3.y, V4.x, V4.y);
  line(V4.x, V4.y, V1.x, V1.y);
}

namespace {

// The centre and the angle, asked on the text screen; the angle is
// entered in degrees and kept in radians.
void AskCentreAndAngle() {
  writeline("Введите координаты точки вокруг которой");
  writeline("будет произведен поворот(вне фигуры)(наглядней - 200,280)");
  // both numbers may stand on one line or on two
  cx = readint();
  cy = readint();
  readln();
  writeline("Введите угол поворота в градусах");
  a = readreal();
  readln();
  a = a * kRadiansPerDegree;
}

// A small cross on the centre, labelled A.
void DrawCentre() {
  line(cx - 3, cy, cx + 3, cy);
  line(cx, cy - 3, cx, cy + 3);
  outtextxy(cx, cy - 12, "A");
}

// One cycle: the figure, a key, the figure turned over it, a key.
void ShowRotation() {
  GraphInit(DETECT, GraphMode);  // the best mode; a failed start ends the program
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  DrawCentre();
  DrawQuad();
  getch();
  // each vertex from its own unrotated place
  PivotPoint(V1);
  PivotPoint(V2);
  PivotPoint(V3);
  PivotPoint(V4);
  DrawQuad();
  getch();
  closegraph();
}

}  // namespace

// Cycles while the answer line begins with a lower-case y.
void program_main() {
  Answer = 'y';
  while (Answer == 'y') {
    cleartext();
    V1 = kStart[0];
    V2 = kStart[1];
    V3 = kStart[2];
    V4 = kStart[3];
    AskCentreAndAngle();
    MakePivotMatrix();
    ShowRotation();
    writeline("Хотите ввести другие координаты цетра вращения(y/n)");
    Answer = readchar();
    readln();
  }
}
