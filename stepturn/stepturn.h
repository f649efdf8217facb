// stepturn's figure, matrix and routines, for its tests to call; the
// program itself is stepturn.cpp, read top-down.
#pragma once
#include <array>
#include <cstdint>

// A vertex of the figure, in screen coordinates: x to the right, y downwards.
struct Vertex {
  int16_t x, y;
};

// The four vertices, the fixed centre of the rotation and the step in radians.
extern Vertex W1, W2, W3, W4;
extern int16_t cx, cy;
extern double a;

// A 4 x 4 matrix, [row][column], both counted from 0.
using Matrix4 = std::array<std::array<double, 4>, 4>;

// The one-step rotation about the centre, applied to the column (1, x, y, 1).
extern Matrix4 StepMatrix;

void MakeStepMatrix();
void StepPoint(Vertex& w);
void DrawTetrahedron();
