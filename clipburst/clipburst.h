// clipburst's window, outcodes and clipping, for its tests to call; the
// program itself is clipburst.cpp, read top-down.
#pragma once
#include <cstdint>

// An endpoint of a segment, in screen coordinates.
struct Point {
  int16_t x, y;
};

// The window's boundaries, numbered 1 to 4 in the order clipping visits
// them: W[1] left (x), W[2] right (x), W[3] bottom (y), W[4] top (y).
struct WindowRecord {
  int16_t Bounds[4];
  // Boundary i, counted from 1.
  int16_t operator[](int i) const { return Bounds[i - 1]; }
};

// Where a point lies outside the window: flag 1 above, 2 below, 3 right,
// 4 left, each 1 when outside on that side. Boundary i of the window goes
// with flag 5 - i.
struct Outcode {
  uint8_t Flags[4];
  // Flag j, counted from 1.
  uint8_t& operator[](int j) { return Flags[j - 1]; }
  uint8_t operator[](int j) const { return Flags[j - 1]; }
};

// What the outcodes say of a segment, in the order they are tested.
enum SegmentState : uint8_t {
  kInvisible = 0,  // both ends outside on a common side
  kInside = 1,     // both ends inside or on the border
  kMustClip = 2,   // neither: an end has to be moved onto a boundary
};

void WindowCode(Point P, WindowRecord W, Outcode& Code, uint8_t& Sum);
uint8_t CommonOut(Outcode A, Outcode B);
void ClassifySegment(Point P, Point Q, WindowRecord W, Outcode& PCode, Outcode& QCode, uint8_t& State);
void ClipAndDraw(WindowRecord W, Point& P, Point& Q, uint8_t Colour);
