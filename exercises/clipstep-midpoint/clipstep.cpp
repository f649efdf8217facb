// clipstep: fifteen random segments clipped against a fixed window by
// midpoint subdivision, one segment a key. Each cycle starts graphics
// afresh, draws the window in red, the whole segment in green and the
// visible part over it in light cyan.
//
// The clipping searches, by halving in real coordinates, for the visible
// point farthest from one end; a first pass searches from P1 towards P2, a
// second from the point found back towards P1, and a third call draws what
// lies between the two points found. The routines hand over to one another
// as their last action, so the clipping of one segment is one chain of
// nested calls, a few dozen deep.
#include "clipstep.h"

#include <cmath>
#include <cstdint>

#include "console.h"
#include "screen.h"

using Int = int16_t;

Code FirstCode, SecondCode;
Int FirstSum, SecondSum;
Point PassStart;
Int PassCount;

namespace {

// The segments a run shows, and the range of their random ends.
constexpr Int kCycles = 15;
constexpr int kRandomWidth = 600, kRandomHeight = 400;

// The search has converged once both ends of the bracket are closer than
// this in x and in y.
constexpr double kConverged = 1;

// The third ClipSegment call of a segment draws instead of searching.
constexpr Int kSearchPasses = 2;

// Working storage of HalveSegment.
Point Midpoint, SavedFirst;

// The segment, its random ends held as reals, and the cycle counter.
Point P1, P2;
Int Cycle;

// The mode variable handed to initgraph; zero at the start, then whatever
// the previous start of graphics left in it.
Int GraphMode;

// The segment between the ends rounded to pixels, in the drawing colour.
void DrawSegment(Point A, Point B) {
  line(roundint(A.x), roundint(A.y), roundint(B.x), roundint(B.y));
}

}  // namespace

// --- codes ---

// The code of p against the window and the number of its flags that are 1;
// a point on a border line is inside.
void PointCode(Point p, Code& code, Int& sum) {
  code[kAbove] = p.y < kWindowTop;
  code[kBelow] = p.y > kWindowBottom;
  code[kRight] = p.x > kWindowRight;
  code[kLeft] = p.x < kWindowLeft;
  sum = code[kAbove] + code[kBelow] + code[kRight] + code[kLeft];
}

// The number of sides on which both codes lie outside; not 0 means that
// the segment between their points cannot be seen.
Int SharedSides(const Code& a, const Code& b) {
  Int shared = 0;
  for (int i = 0; i < 4; ++i) shared += a[i] & b[i];
  return shared;
}

// --- the chain of one segment's clipping ---

// Draws A-B at once when it is wholly inside, drops it when both ends lie
// outside on a common side, and otherwise starts a pass from A.
void ClipSegment(Point A, Point B) {
  setcolor(LIGHTCYAN);
  PointCode(A, FirstCode, FirstSum);
  PointCode(B, SecondCode, SecondSum);
  if (FirstSum == 0 && SecondSum == 0) {
    DrawSegment(A, B);
  } else if (SharedSides(FirstCode, SecondCode) == 0) {
    PassStart = A;
    FindFarPoint(A, B);
  }
}

// After both passes, A-B is the visible part and is drawn; before, the
// farthest visible point from A is B itself when B is inside, or else
// searched for between A and B.
void FindFarPoint(Point A, Point B) {
  if (PassCount > kSearchPasses) DrawSegment(A, B);
  else if (SecondSum == 0) NextPass(A, B);
  else Subdivide(A, B);
}

// Ends the pass once the bracket A-B is under a pixel wide in both
// directions; B, on the invisible side, is then the point found.
void Subdivide(Point A, Point B) {
  // To write: one step of the search by halving. A-B is the bracket that
  // holds the visible point farthest from the pass's start, B on its
  // invisible side. Once the bracket is under a pixel wide in both
  // directions (|A.x - B.x| and |A.y - B.y| both below kConverged, strictly)
  // the pass has found its point, B: hand over to NextPass(A, B). Otherwise
  // halve the bracket: HalveSegment(A, B). Nothing is drawn here.
  // The routines hand over to one another as their last action, so the
  // clipping of one segment is one chain of nested calls, a few dozen deep;
  // the halving of the bracket is what ends it.
}

// Halves the bracket: the search goes on from the midpoint towards B
// unless the midpoint lies outside on a side it shares with the pass's
// second end, which makes the half from it to B invisible. The code of
// that second end is the one ClipSegment worked out, not that of B.
void HalveSegment(Point& A, Point& B) {
  // To write: halve the bracket A-B; both ends are taken by reference and
  // moved. Midpoint is the mean of A and B, in reals, not rounded. Keep A in
  // SavedFirst, move A to the midpoint and work out its code with
  // PointCode(A, FirstCode, FirstSum). When that code shares a side with
  // SecondCode (SharedSides not 0) the half from the midpoint to the pass's
  // second end is invisible: put A back from SavedFirst and move B to the
  // midpoint instead. Then go on with Subdivide(A, B).
  // The pitfall: the code to compare with is SecondCode, that of the second
  // end ClipSegment was given for this pass, not the code of B, which moves.
}

// The point found becomes the first end and the pass's start the second,
// and the next pass begins.
void NextPass(Point& A, Point& B) {
  A = B;
  B = PassStart;
  ++PassCount;
  ClipSegment(A, B);
}

// --- the program ---

// Fifteen cycles, a key each: graphics started again every cycle without
// closing them, so each picture starts on a cleared screen; closed once at
// the end. The program never checks graphresult: without graphics the
// first drawing call ends it.
void program_main() {
  seedrandom();
  for (Cycle = 1; Cycle <= kCycles; ++Cycle) {
    // the ends are drawn in this order, so a seed repeats the segments
    P1.x = randomint(kRandomWidth);
    P1.y = randomint(kRandomHeight);
    P2.x = randomint(kRandomWidth);
    P2.y = randomint(kRandomHeight);

    Int gdriver = DETECT;
    initgraph(gdriver, GraphMode, "");

    setcolor(RED);
    rectangle(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom);
    setcolor(GREEN);
    DrawSegment(P1, P2);

    PassCount = 1;
    ClipSegment(P1, P2);
    getch();
  }
  closegraph();
}
