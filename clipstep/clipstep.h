// clipstep's points, codes, clipping state and routines, for its tests to
// call; the program itself is clipstep.cpp, read top-down.
#pragma once
#include <array>
#include <cstdint>

// A point in real screen coordinates: x to the right, y downwards.
struct Point {
  double x, y;
};

// Where a point lies against the window: one flag a side, 1 when the point
// is outside on that side, in the order above, below, right, left.
using Code = std::array<int16_t, 4>;
constexpr int kAbove = 0, kBelow = 1, kRight = 2, kLeft = 3;

// The window, inclusive on all four sides.
constexpr int16_t kWindowLeft = 219, kWindowTop = 139, kWindowRight = 419, kWindowBottom = 349;

// The state the clipping routines share: the codes of the current first
// end and of the second end that the latest ClipSegment was given, where
// the latest search pass started, and how many passes have ended (plus one).
extern Code FirstCode, SecondCode;
extern int16_t FirstSum, SecondSum;
extern Point PassStart;
extern int16_t PassCount;

void PointCode(Point p, Code& code, int16_t& sum);
int16_t SharedSides(const Code& a, const Code& b);

// The entry of a clipping pass; with PassCount 1, draws the visible part of
// A-B in light cyan, from its A end to its B end.
void ClipSegment(Point A, Point B);
void FindFarPoint(Point A, Point B);
void Subdivide(Point A, Point B);
void HalveSegment(Point& A, Point& B);
void NextPass(Point& A, Point& B);
