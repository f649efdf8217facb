// pivotturn's state and routines, for its tests to call; the program
// itself is pivotturn.cpp, read top-down.
#pragma once
#include <array>
#include <cstdint>

// A vertex of the figure, in screen coordinates. Held in 32 bits so that a
// rotation about a centre far off the screen cannot wrap around.
struct Vertex {
  int32_t x, y;
};

extern Vertex V1, V2, V3, V4;
extern int16_t cx, cy;
extern double a;
extern std::array<std::array<double, 3>, 3> PivotMatrix;

void MakePivotMatrix();
void PivotPoint(Vertex& v);
void DrawQuad();
