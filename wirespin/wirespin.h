// wirespin's body and routines, for its tests to call; the program itself
// is wirespin.cpp, read top-down.
#pragma once
#include "perspective.h"

// A wire frame: its vertices, where they fall on the screen, and which
// pairs of vertices an edge joins (only [i][j] with i < j is read).
struct WireBody {
  Point3 Vertices[4];
  ScreenPoint Screen[4];
  bool Edges[4][4];
};

extern Matrix3 Rotation;
extern WireBody Body;

void InitBody();
void RotatePoint(double& x, double& y, double& z, const Matrix3& m);
void RotateBody(WireBody& body, const Matrix3& m);
void ProjectBody(WireBody& body);
void DrawEdges(const WireBody& body);
void ShowBody(WireBody body);
