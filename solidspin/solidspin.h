// solidspin's solid, state and routines, for its tests to call; the
// program itself is solidspin.cpp, read top-down.
#pragma once
#include <cstdint>
#include <string>

#include "perspective.h"

// A point with a fourth component, a face plane (A, B, C, D) meaning
// A x + B y + C z + D = 0, or the solid's centroid; components 0 to 3.
using Vector4 = double[4];

// One face: its vertex numbers as the character codes of a byte string
// (at most 255, at least three), in the order its outline runs; its fill
// colour; and whether it faces the eye in the current frame.
struct Face {
  std::string Indices;
  int16_t Color;
  bool Visible;
};

// Four vertices, where they fall on the screen this frame, the first
// FaceCount faces and their outward planes (Planes[i] belongs to Faces[i]).
struct Solid {
  Point3 Vertices[4];
  ScreenPoint Screen[4];
  uint8_t FaceCount;
  Face Faces[4];
  Vector4 Planes[4];
};

// The turn of one frame, the page number FlipPages keeps, and the solid,
// turned in place frame after frame.
extern Matrix4 Rotation;
extern uint8_t PageNo;
extern Solid TheSolid;

void InitSolid();

void MulVector(const Vector4& a, Vector4& r, const Matrix4& m);
void TransformPoint(double& x, double& y, double& z, const Matrix4& m);
void TransformPlane(Vector4& p, const Matrix4& m);
void TransformSolid(Solid& s, const Matrix4& m);

uint8_t VertexOf(const std::string& indices, uint8_t k);
double Dot4(const Vector4& a, const Vector4& b);
void Centroid(const Solid& s, Vector4& c);
void ComputePlanes(Solid& s);

bool IsVisible(const Solid& s, uint8_t i);
void ProjectSolid(Solid& s);

void FillFaces(const Solid& s);
void DrawSolid(Solid s);

void FlipPages();
