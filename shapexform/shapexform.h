// shapexform's matrices and drawing, for its tests to call; the program
// itself is shapexform.cpp, read top-down.
#pragma once
#include <array>

// A plane transformation: a point is the row (x, y, 1) times the matrix.
using PlaneMatrix = std::array<std::array<double, 3>, 3>;
// A space transformation: a point is the row (x, y, z, 1) times the matrix.
using SpaceMatrix = std::array<std::array<double, 4>, 4>;

void DrawPlaneAxes();
void DrawSpaceAxes();
void DrawPlaneSegment(PlaneMatrix m);
void DrawSpaceSegment(SpaceMatrix m);

PlaneMatrix PlaneTranslation();
PlaneMatrix PlaneRotation();
PlaneMatrix PlaneScaling();
SpaceMatrix SpaceTranslation();
SpaceMatrix SpaceRotation();
SpaceMatrix SpaceScaling();
