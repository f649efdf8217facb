// The fills that polyfill and polyfile share: the scan-line fill of a
// polygon given as a list of edges, and the two seed fills of a region
// closed by a boundary colour. fills.cpp reads top-down in the order the
// scan-line fill uses its steps.
#pragma once
#include <cstdint>
#include <vector>

// One edge as the user gives it: its first end, then its second. Once the
// fill has oriented it, the first end is the upper one.
struct PolyEdge {
  int16_t x1, y1, x2, y2;
};

// The polygon to fill, and how many of its edges count.
extern std::vector<PolyEdge> PolyEdges;
extern int16_t EdgeCount;

// A non-horizontal edge in the edge table: where it starts, how far x moves
// from one row to the next, and how many rows it spans below its upper end.
struct EdgeNode {
  int16_t TopX;
  double Slope;
  int32_t Rows;
  EdgeNode* Next;
};

// An edge that crosses the current row: where, how x moves, and the rows
// still to go below this one.
struct ActiveEdge {
  double CurX, Slope, RowsLeft;
};

extern std::vector<ActiveEdge> ActiveEdges;
extern int32_t ActiveCount;

// Appends a new node to the bucket being built.
void AddEdge(EdgeNode*& BucketHead, EdgeNode*& BucketTail, int16_t TopX, double Slope, int32_t Rows);
// Makes every edge of a bucket active, in the bucket's order.
void TakeEdges(EdgeNode* list, int32_t& ActiveCount);
// Fills the polygon of PolyEdges[0 .. EdgeCount - 1] in FillColor, pixel by pixel.
void ScanFill(int16_t FillColor);

// Fills the region around (x, y) bounded by BorderColor with FillColor, a
// run of a row at a time; a seed of either colour fills nothing.
void LineFill(int16_t x, int16_t y, int16_t FillColor, int16_t BorderColor);
// The same region filled pixel by pixel, right, left, down, up.
void Fill4(int16_t x, int16_t y, int16_t FillColor, int16_t BorderColor);
