// linexform's records and routines, for its tests to call on single points;
// the program itself is linexform.cpp, read top-down.
#pragma once
#include <cstdint>

// A point of the plane in homogeneous coordinates: model x and y, weight w.
struct PlanePoint {
  double x, y, w;
};

// A point of space in homogeneous coordinates: model x, y and z, weight w.
struct SpacePoint {
  double x, y, z, w;
};

double ScreenX(double x);
double ScreenY(double y);

void DrawAxes2D();
void DrawLine2D(PlanePoint p1, PlanePoint p2);
void Translate2D(PlanePoint& p, int16_t dx, int16_t dy);
void Rotate2D(PlanePoint& p, double angle);
void Scale2D(PlanePoint& p, double sx, double sy);

void DrawAxes3D();
void DrawLine3D(SpacePoint p1, SpacePoint p2);
void Translate3D(SpacePoint& p, int16_t dx, int16_t dy, int16_t dz);
void Scale3D(SpacePoint& p, double sx, double sy, double sz);
void RotateZ3D(SpacePoint& p, double angle);
