// The scan-line fill: the polygon's edges are oriented downwards, sorted by
// their upper ends and put into an edge table, one bucket a row. Going down
// the rows, the edges that start on a row join the active list; each active
// edge gives the row one crossing, and the sorted crossings are joined by
// runs of pixels. Then every active edge moves down one row, and the edges
// that have reached their lower end leave the list.
//
// Then the seed fills: from a pixel inside a region closed by a boundary
// colour, a line-by-line fill that takes a whole run of a row at once and
// goes on above and below it, and a 4-connected fill, one pixel at a time.
#include "fills.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <span>

#include "console.h"
#include "screen.h"

using Int = int16_t;

std::vector<PolyEdge> PolyEdges;
Int EdgeCount = 0;
std::vector<ActiveEdge> ActiveEdges;
int32_t ActiveCount = 0;

namespace {

// The screen's last column and row. The polygon may lie anywhere a 16-bit
// coordinate can name; only what falls on the screen is drawn.
constexpr int kRightmost = 639, kBottommost = 479;

// One bucket for every row a 16-bit y can name, so no edge falls outside the table.
constexpr int kTopRow = std::numeric_limits<Int>::min();
constexpr int kRowCount = 1 << 16;
std::array<EdgeNode*, kRowCount> EdgeTable;
EdgeNode*& Bucket(int y) { return EdgeTable[y - kTopRow]; }

// The nodes live as long as the table that links them; a new fill starts a new table.
std::deque<EdgeNode> EdgeNodes;

// The rounded crossings of the current row.
std::vector<long> Crossings;

}  // namespace

void AddEdge(EdgeNode*& BucketHead, EdgeNode*& BucketTail, Int TopX, double Slope, int32_t Rows) {
  EdgeNode* node = &EdgeNodes.emplace_back(EdgeNode{TopX, Slope, Rows, nullptr});
  if (!BucketHead) BucketHead = node;
  else BucketTail->Next = node;
  BucketTail = node;
}

void TakeEdges(EdgeNode* list, int32_t& ActiveCount) {
  for (EdgeNode* node = list; node; node = node->Next) {
    ActiveEdges.push_back(ActiveEdge{double(node->TopX), node->Slope, double(node->Rows)});
    ActiveCount = ActiveCount + 1;
  }
}

namespace {

// Step 1: every edge runs downwards, its first end the upper one.
void OrientEdges(std::span<PolyEdge> edges) {
  for (PolyEdge& e : edges) {
    if (e.y2 < e.y1) {
      std::swap(e.x1, e.x2);
      std::swap(e.y1, e.y2);
    }
  }
}

// Step 2: by upper ends; edges that start on the same row keep their input order.
void SortEdges(std::span<PolyEdge> edges) {
  std::stable_sort(edges.begin(), edges.end(), [](const PolyEdge& a, const PolyEdge& b) { return a.y1 < b.y1; });
}

// Step 3: each non-horizontal edge joins the bucket of its upper end's row.
// Horizontal edges are left out: the rows above and below them close the fill.
void BuildEdgeTable(std::span<const PolyEdge> edges) {
  EdgeTable.fill(nullptr);
  EdgeNodes.clear();
  EdgeNode* BucketHead = nullptr;
  EdgeNode* BucketTail = nullptr;
  const PolyEdge* last = nullptr;
  for (const PolyEdge& e : edges) {
    if (e.y2 == e.y1) continue;
    if (!last || e.y1 != last->y1) BucketHead = BucketTail = nullptr;
    // the differences of two 16-bit values need 17 bits
    const int32_t dx = int32_t(e.x2) - e.x1, dy = int32_t(e.y2) - e.y1;
    AddEdge(BucketHead, BucketTail, e.x1, double(dx) / dy, dy);
    Bucket(e.y1) = BucketHead;
    last = &e;
  }
}

// Step 5.2 and 5.3: where each active edge crosses the row, rounded and sorted.
// Every active edge counts, a crossing on column 0 as much as any other.
void SortCrossings() {
  Crossings.resize(ActiveCount);
  for (int32_t k = 0; k < ActiveCount; ++k) Crossings[k] = roundint(ActiveEdges[k].CurX);
  std::sort(Crossings.begin(), Crossings.end());
}

// Step 5.4: every pair of neighbouring crossings is joined, so the row is
// covered from its leftmost crossing to its rightmost and a vertex that two
// edges share does no harm. A run is cut to the screen before it is walked.
void FillRow(int y, Int FillColor) {
  for (size_t k = 1; k < Crossings.size(); ++k) {
    const long from = std::max(Crossings[k - 1], 0L), to = std::min(Crossings[k], long(kRightmost));
    for (long x = from; x <= to; ++x) putpixel(x, y, FillColor);
  }
}

// Step 5.5: an edge with no rows left ended on this row and leaves the
// list; every other edge moves down one row, by repeated addition.
void AdvanceEdges() {
  int32_t kept = 0;
  for (int32_t k = 0; k < ActiveCount; ++k) {
    ActiveEdge e = ActiveEdges[k];
    if (e.RowsLeft == 0.0) continue;
    e.RowsLeft = e.RowsLeft - 1.0;
    e.CurX = e.CurX + e.Slope;
    ActiveEdges[kept++] = e;
  }
  ActiveEdges.resize(kept);
  ActiveCount = kept;
}

}  // namespace

void ScanFill(Int FillColor) {
  // the edges are oriented and sorted where they stand
  const size_t count = std::clamp<int>(EdgeCount, 0, PolyEdges.size());
  const std::span<PolyEdge> edges(PolyEdges.data(), count);
  OrientEdges(edges);
  SortEdges(edges);
  BuildEdgeTable(edges);
  ActiveEdges.clear();
  ActiveCount = 0;

  // Step 4: from the first row that starts an edge down to the lowest end
  // of any edge, so a polygon whose lowest vertex is not on the edge that
  // sorts last is still filled to the bottom.
  const auto first = std::find_if(edges.begin(), edges.end(), [](const PolyEdge& e) { return e.y2 != e.y1; });
  if (first == edges.end()) return;
  int LastRow = first->y2;
  for (const PolyEdge& e : edges) LastRow = std::max<int>(LastRow, e.y2);

  // Rows above the screen only move their edges down; below it nothing can be drawn.
  for (int y = first->y1; y <= std::min(LastRow, kBottommost); ++y) {
    TakeEdges(Bucket(y), ActiveCount);
    if (y >= 0) {
      SortCrossings();
      FillRow(y, FillColor);
    }
    AdvanceEdges();
  }
}

// --- the seed fills ---

namespace {

// A pixel that bounds a seed fill: the boundary, or one already filled.
bool Bounds(int x, int y, Int FillColor, Int BorderColor) {
  const int c = getpixel(x, y);
  return c == BorderColor || c == FillColor;
}

// The fills rely on a closed boundary and test no coordinates of their own;
// a region open to the edge of the screen stops there instead of running off it.
bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x <= kRightmost && y <= kBottommost; }

// The neighbour above or below a run's pixel is entered only when it is
// still unfilled; filled pixels to its left were entered just before.
void LineFillNeighbour(int x, int y, Int FillColor, Int BorderColor) {
  if (OnScreen(x, y) && !Bounds(x, y, FillColor, BorderColor)) LineFill(x, y, FillColor, BorderColor);
}

}  // namespace

void LineFill(Int x, Int y, Int FillColor, Int BorderColor) {
  // To write: the line-by-line seed fill. Fill the region around (x, y) that
  // BorderColor bounds with FillColor, a whole run of a row at a time, then
  // go on above and below the run.
  //
  // Each call, in this order:
  //  - stackcheck(), first, so that a region too deep for the stack ends the
  //    run with runtime error 202 rather than a crash;
  //  - return when (x, y) is off the screen (OnScreen) or its pixel already
  //    bounds the fill (Bounds: the border, or already filled); drawn from
  //    such a seed the run would come out reversed and paint the pixels
  //    either side of it;
  //  - the run's left end xl: start at the seed itself and step left while
  //    xl >= 0 and the pixel does not bound the fill, then step back one; the
  //    right end xr likewise, to the right while xr <= kRightmost;
  //  - setcolor(FillColor), then line(xl, y, xr, y);
  //  - for every x from xl to xr, left to right: the neighbour above,
  //    LineFillNeighbour(x, y - 1, ...), then the one below,
  //    LineFillNeighbour(x, y + 1, ...). It enters a neighbour only when it
  //    is on the screen and still unfilled.
  //
  // Pitfall: each neighbour is tested just before its call, after the calls
  // for the pixels to its left have finished; a neighbour those calls filled
  // is not entered again. A run of one pixel is drawn and continued from.
}

void Fill4(Int x, Int y, Int FillColor, Int BorderColor) {
  stackcheck();
  if (!OnScreen(x, y)) return;
  const int c = getpixel(x, y);
  if (c == FillColor || c == BorderColor) return;
  putpixel(x, y, FillColor);
  Fill4(x + 1, y, FillColor, BorderColor);
  Fill4(x - 1, y, FillColor, BorderColor);
  Fill4(x, y + 1, FillColor, BorderColor);
  Fill4(x, y - 1, FillColor, BorderColor);
}
