// stepturn: a wire figure of four vertices turned about a fixed point, one
// step a second, by a step angle the user enters; then the question whether
// to see it again.
//
// A vertex is the column (1, x, y, 1) and the turn is one 4 x 4 matrix
// times that column: a rotation about the axis of the first coordinate,
// whose last column carries the translation that keeps the centre in place.
// Every frame turns the vertices as the frame before left them, rounded to
// pixels, so the rounding errors add up and the figure slowly drifts.
//
// Coordinates are 16-bit integers, as in the course's programs.
#include "stepturn.h"

#include <cmath>
#include <cstdint>

#include "console.h"
#include "graphinit.h"
#include "screen.h"

using Int = int16_t;

Vertex W1, W2, W3, W4;
Int cx, cy;
double a;
Matrix4 StepMatrix;

namespace {

// The figure and the centre that every cycle starts from.
constexpr Vertex kStart1 = {300, 300}, kStart2 = {350, 200}, kStart3 = {400, 300}, kStart4 = {500, 220};
constexpr Int kCentreX = 350, kCentreY = 250;

// pi / 180, as the course's programs write it.
constexpr double kRadiansPerDegree = 0.017453292519945762;

// Each frame stays on the screen this long.
constexpr unsigned kFrameMs = 1000;

// The answer that asks for another cycle.
constexpr char kAgain = 'y';

// The reply to the question at the end of a cycle.
char Answer;

// The mode variable handed to initgraph; zero at the start, then whatever
// the previous cycle's start of graphics left in it.
Int GraphMode;

}  // namespace

// Fills StepMatrix for the step a about (cx, cy). The translation entries
// are worked out in exactly this order; the rows are filled top to bottom.
void MakeStepMatrix() {
  // To write: fill StepMatrix, [row][column], with one step of the turn: the
  // angle a (in radians) about the fixed centre (cx, cy), for a vertex taken
  // as the column (1, x, y, 1). It is a rotation about the axis of the first
  // coordinate whose last column carries the move that keeps the centre in
  // place; with c = cos a, s = sin a and the centre as reals x0, y0:
  //   row 0: 1, 0, 0, 0
  //   row 1: 0, c, s, then ((-x0) c - y0 s) + x0
  //   row 2: 0, -s, c, then (x0 s - y0 c) + y0
  //   row 3: 0, 0, 0, 1
  // Work the last column out in exactly this bracketing: another order may
  // round differently in the last bit. Screen y grows downwards, so a
  // positive step turns the figure counter-clockwise on the screen.
}

// Turns one vertex by one step: the rows of x and y times the column
// (1, x, y, 1), summed column by column, each rounded to the nearest pixel.
void StepPoint(Vertex& w) {
  // To write: turn the vertex w by one step: StepMatrix times the real column
  // (1, x, y, 1). Only the rows of x and y, rows 1 and 2, are needed: for
  // each, start a sum at 0 and add the row's entry times the column's,
  // columns 0 to 3 in order. The new x is row 1's sum and the new y row 2's,
  // each rounded to the nearest pixel with roundint (halves away from zero)
  // and stored as a 16-bit integer; both sums use the vertex as it came in.
  // Every frame turns the vertices as the frame before left them, rounded
  // to pixels, so the rounding errors add up and the figure slowly drifts:
  // keep no unrounded copy, the drift is part of the picture.
}

// The six segments between the four vertices, in the current colour: the
// triangle W1 W2 W3, then W4 to each of its corners.
void DrawTetrahedron() {
  line(W1.x, W1.y, W2.x, W2.y);
  line(W2.x, W2.y, W3.x, W3.y);
  line(W3.x, W3.y, W1.x, W1.y);
  line(W4.x, W4.y, W1.x, W1.y);
  line(W4.x, W4.y, W2.x, W2.y);
  line(W4.x, W4.y, W3.x, W3.y);
}

namespace {

// The starting figure and centre, whatever the last cycle left.
void ResetFigure() {
  W1 = kStart1;
  W2 = kStart2;
  W3 = kStart3;
  W4 = kStart4;
  cx = kCentreX;
  cy = kCentreY;
}

// The step in degrees from its own line of input, turned into radians.
void ReadStep() {
  writeline("Введите шаг поворота в градусах (1 градус наглядней)");
  a = readreal();
  readln();
  a = a * kRadiansPerDegree;
}

// Turns the figure a step a second until a key waits; the key is left in
// the queue. The delay comes between computing a frame and showing it.
void Animate() {
  do {
    StepPoint(W1);
    StepPoint(W2);
    StepPoint(W3);
    StepPoint(W4);
    delay(kFrameMs);
    cleardevice();
    DrawTetrahedron();
  } while (!kbhit());
}

}  // namespace

// Cycles while the answer is y: the step, the animation after a key, and
// the question, whose line input takes the key that stopped the animation.
void program_main() {
  Answer = kAgain;
  while (Answer == kAgain) {
    cleartext();
    ResetFigure();
    ReadStep();
    MakeStepMatrix();
    GraphInit(DETECT, GraphMode);  // the best mode; a failed start ends the program
    DrawTetrahedron();
    getch();
    Animate();
    closegraph();
    writeline("Хотите еще раз увидеть(y/n)");
    Answer = readchar();
    readln();
  }
}
