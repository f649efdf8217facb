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
  // To write: fill PivotMatrix, [row][column], with the turn by the angle a
  // (in radians) about the centre (cx, cy), as one 3 x 3 matrix that moves
  // the centre to the origin, turns and moves it back, all in one product.
  //   row 0: cos a, sin a, then where the origin goes in x
  //   row 1: -sin a, cos a, then where the origin goes in y
  //   row 2: 0, 0, 1
  // The last column is -(cx, cy) turned, plus (cx, cy). Take cx and cy as
  // reals x and y and keep the lecture's bracketing, ((-x) cos a - y sin a) + x
  // and (x sin a - y cos a) + y: another order may round differently in the
  // last bit, and a vertex on a half may then land a pixel away.
  // Screen y grows downwards, so a positive angle must turn the figure
  // counter-clockwise as seen on the screen: mind the signs of the sines.
}

// The vertex as the column (x, y, 1), times the matrix, rounded back to pixels.
void PivotPoint(Vertex& p) {
  // To write: replace the vertex p by its image under PivotMatrix. Take p
  // as the real column (x, y, 1); for row 0 and then row 1 start a sum at 0
  // and add the row's entry times the column's, columns 0, 1, 2 in order.
  // The new x is row 0's sum and the new y row 1's, each rounded to the
  // nearest pixel with roundint (halves away from zero). Both sums use the
  // vertex as it came in: do not overwrite x before y is worked out.
  // The program turns V1, V2, V3 and V4 in that order, each once from its
  // unturned place, and then draws the turned rectangle over the first.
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
