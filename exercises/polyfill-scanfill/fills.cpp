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
  // To write (step 3): the edge table. `edges` are oriented (the first end is
  // the upper one) and sorted by their upper ends; each non-horizontal edge
  // becomes a node in the bucket of its upper end's row.
  //
  //  - Start from an empty table: every bucket null (EdgeTable.fill) and no
  //    nodes (EdgeNodes.clear()), with a bucket head and tail of your own,
  //    both null.
  //  - For each edge in order: skip a horizontal one (y1 == y2: the rows
  //    above and below it close the fill). When its upper row differs from
  //    that of the last edge put into the table, begin a new bucket (head and
  //    tail null again). Append its node with AddEdge(head, tail, x1, slope,
  //    rows): slope is how far x moves from one row to the next, (x2 - x1) /
  //    (y2 - y1) in doubles, and rows is y2 - y1. Then set Bucket(y1) to the
  //    bucket's head.
  //
  // Pitfall: the difference of two 16-bit coordinates needs 17 bits; take it
  // in int32_t before dividing, or a polygon that spans more than half the
  // 16-bit range gets a wrong slope.
}

// Step 5.2 and 5.3: where each active edge crosses the row, rounded and sorted.
// Every active edge counts, a crossing on column 0 as much as any other.
void SortCrossings() {
  // To write (steps 5.2 and 5.3): the crossings of the current row. Make
  // Crossings hold, for each of the ActiveCount active edges (ActiveEdges),
  // its CurX rounded to a whole column with roundint (to the nearest, halves
  // away from zero: 150.5 is 151), and sort them into ascending order.
  //
  // Pitfalls: the edges join the active list in the table's order, not from
  // left to right, so the crossings must be sorted on every row; and every
  // active edge counts, a crossing on column 0 as much as any other (it does
  // not end the list).
}

// Step 5.4: every pair of neighbouring crossings is joined, so the row is
// covered from its leftmost crossing to its rightmost and a vertex that two
// edges share does no harm. A run is cut to the screen before it is walked.
void FillRow(int y, Int FillColor) {
  // To write (step 5.4): fill row y between the sorted Crossings. For every
  // pair of neighbouring crossings (the first and second, the second and
  // third, and so on), putpixel(x, y, FillColor) for every x from the left
  // one to the right one inclusive, left to right.
  //
  // Pitfalls:
  //  - every neighbouring pair is joined, not only the first and second,
  //    third and fourth: so the row is covered from its leftmost crossing to
  //    its rightmost (a notch of a concave polygon is filled too), a vertex
  //    that two edges share and so gives two crossings does no harm, and the
  //    inner crossings are set twice;
  //  - fewer than two crossings draw nothing;
  //  - the polygon may lie anywhere a 16-bit coordinate can name: cut each
  //    run to the screen, columns 0 to kRightmost, before walking it, so no
  //    putpixel falls off the screen and a run far off it costs nothing.
}

// Step 5.5: an edge with no rows left ended on this row and leaves the
// list; every other edge moves down one row, by repeated addition.
void AdvanceEdges() {
  // To write (step 5.5): move the active list down one row. Visit the
  // ActiveCount active edges in order: one whose RowsLeft is 0 ended on this
  // row and leaves the list; every other one gets RowsLeft - 1 and CurX +
  // Slope, and keeps its place. Leave ActiveEdges holding the kept edges
  // only, and ActiveCount their number.
  //
  // Pitfall: move CurX by repeated addition of the slope, as the edge table
  // gives it, rather than computing it afresh from the top end: the sums
  // round a little differently, and the check compares every pixel.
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
  stackcheck();
  // drawn from a seed that is already filled, or on the boundary, the run
  // would come out reversed and paint the pixels either side of it
  if (!OnScreen(x, y) || Bounds(x, y, FillColor, BorderColor)) return;
  // the run's ends: out from the seed to the first bounding pixel, then one back
  Int xl = x;
  while (xl >= 0 && !Bounds(xl, y, FillColor, BorderColor)) xl = xl - 1;
  xl = xl + 1;
  Int xr = x;
  while (xr <= kRightmost && !Bounds(xr, y, FillColor, BorderColor)) xr = xr + 1;
  xr = xr - 1;
  setcolor(FillColor);
  line(xl, y, xr, y);
  // above and below every pixel of the run, left to right
  for (Int i = xl; i <= xr; ++i) {
    LineFillNeighbour(i, y - 1, FillColor, BorderColor);
    LineFillNeighbour(i, y + 1, FillColor, BorderColor);
  }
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
