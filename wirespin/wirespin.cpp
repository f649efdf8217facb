// wirespin: a tetrahedron as a wire frame in perspective, turned about the
// vertical axis by one degree a second until a key is pressed.
//
// The body is a table of vertices and a table of edges. Every frame turns
// the stored vertices by the same one-degree matrix, so the turn adds up
// frame by frame (and so does its rounding error), and then projects them
// afresh from the eye onto the picture plane; every edge is drawn, with no
// hidden lines removed. The turn and the projection are in perspective.h.
#include "wirespin.h"

#include <cstdint>

#include "console.h"
#include "graphinit.h"
#include "screen.h"

using Int = int16_t;

Matrix3 Rotation;
WireBody Body;

namespace {

// One degree in radians, as the course's programs store it.
constexpr double kOneDegree = 0.017453292519945762;

// Each frame stays this long.
constexpr unsigned kFrameMs = 1000;

// The picture's centre row on the 640 x 480 screen.
constexpr Int kCentreRow = 240;

}  // namespace

// An apex on the vertical axis above three corners of a 240 x 240 square
// (the front left one is missing), every pair of vertices joined.
void InitBody() {
  const Point3 vertices[4] = {{0, 0, 120}, {120, 120, -120}, {-120, 120, -120}, {-120, -120, -120}};
  for (int i = 0; i < 4; ++i) Body.Vertices[i] = vertices[i];
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) Body.Edges[i][j] = true;
}

// Replaces (x, y, z) by m times the column (x, y, z).
void RotatePoint(double& x, double& y, double& z, const Matrix3& m) {
  const double v[3] = {x, y, z};
  double r[3];
  MulBlock(v, r, m);
  x = r[0];
  y = r[1];
  z = r[2];
}

// Turns the stored vertices themselves, so each frame turns on from the last.
void RotateBody(WireBody& body, const Matrix3& m) {
  for (Point3& p : body.Vertices) RotatePoint(p.x, p.y, p.z, m);
}

void ProjectBody(WireBody& body) {
  for (int i = 0; i < 4; ++i) {
    const Point3& p = body.Vertices[i];
    ProjectPoint(p.x, p.y, p.z, body.Screen[i].x, body.Screen[i].y, kCentreRow);
  }
}

// Every marked edge, in the order of the table, in the current colour.
void DrawEdges(const WireBody& body) {
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (body.Edges[i][j])
        line(body.Screen[i].x, body.Screen[i].y, body.Screen[j].x, body.Screen[j].y);
    }
  }
}

// Projects and draws a copy of the body; the caller's screen points stay as they were.
void ShowBody(WireBody body) {
  ProjectBody(body);
  DrawEdges(body);
}

// The unturned body in green on dark grey until Enter, then a frame a
// second until a key waits; that key is left unread.
void program_main() {
  InitBody();
  SetRotation(kOneDegree, Rotation);
  Int gmode = 0;  // chosen by initgraph under automatic detection
  GraphInit(DETECT, gmode);  // the best mode; a failed start ends the program
  setbkcolor(DARKGRAY);
  setcolor(GREEN);
  ShowBody(Body);
  readln();
  do {
    cleardevice();
    RotateBody(Body, Rotation);
    setcolor(GREEN);
    ShowBody(Body);
    delay(kFrameMs);
  } while (!kbhit());
  closegraph();
}
