// clipburst: clipping of segments against a rectangular window by
// outcodes. Each end of a segment gets four flags that say on which sides
// of the window it lies outside; a segment with both codes empty is drawn
// at once, one whose ends share a flag is dropped at once, and otherwise
// the outside end is moved onto one boundary after the other, in a fixed
// order, until one of the first two answers holds.
//
// Two fixed segments are clipped first, then 101 random ones, each drawn
// whole in brown and its visible part over it in light blue, five seconds
// apiece. Nothing is cleared, so the picture fills up as the run goes on.
//
// Coordinates are 16-bit integers, as in the course's programs.
#include "clipburst.h"

#include <cstdint>

#include "console.h"
#include "screen.h"

using Int = int16_t;

namespace {

// How a segment runs, fixed when its clipping starts.
enum SegmentKind { kVertical, kHorizontal, kGeneral };

// The boundary numbers of the window, in their visiting order.
constexpr int kLeft = 1, kRight = 2, kBottom = 3, kTop = 4;
constexpr int kBoundaries = 4;

// The flag that goes with boundary i.
int FlagOf(int i) { return kBoundaries + 1 - i; }

}  // namespace

// --- outcodes ---

// Sets the outcode of P against the window and the number of its flags.
// A point on a border line is inside, so every test is strict.
void WindowCode(Point P, WindowRecord W, Outcode& Code, uint8_t& Sum) {
  // To write: the outcode of P against the window W, and in Sum the number
  // of its flags that are 1. Code[j] counts j from 1 (see clipburst.h):
  //   flag 1, above: P.y < W[kTop]       flag 2, below: P.y > W[kBottom]
  //   flag 3, right: P.x > W[kRight]     flag 4, left:  P.x < W[kLeft]
  // so boundary i goes with flag FlagOf(i). Each flag is 1 or 0. A point on
  // a border line is inside, so every test is strict. Sum counts flags 1 to
  // 4; set every flag and Sum on every call, the callers read them all.
}

// The number of sides on which both points lie outside; not 0 means the
// segment between them cannot reach the window.
uint8_t CommonOut(Outcode A, Outcode B) {
  // To write: the number of sides on which both A and B lie outside: over
  // flags 1 to 4, each flag that is 1 in both codes counts one. Not 0 means
  // the segment between the two points cannot reach the window.
  return 0;
}

// Codes both ends and says whether the segment is wholly inside, surely
// invisible or has to be clipped, tested in that order.
void ClassifySegment(Point P, Point Q, WindowRecord W, Outcode& PCode, Outcode& QCode, uint8_t& State) {
  // To write: code both ends with WindowCode, P into PCode and Q into QCode,
  // and set State from the codes, tested in this order: kInside when both
  // ends have no flag set; else kInvisible when CommonOut of the two codes is
  // not 0; else kMustClip. State is set on every path: the clipping reads it.
}

// --- clipping ---

// Draws the part of P-Q inside the window in the colour, moving the ends
// onto the boundaries they lie beyond; P and Q are left clipped, and
// exchanged when an end had to be swapped to be moved. The slope is taken
// once from the original ends and used for every move, although each moved
// end is rounded to a pixel.
void ClipAndDraw(WindowRecord W, Point& P, Point& Q, uint8_t Colour) {
  // To write: draw the part of P-Q inside W in the colour Colour, moving the
  // ends onto the boundaries they lie beyond. In this order:
  // 1. setcolor(Colour), whatever follows.
  // 2. The kind of segment and its slope, once, from the ends as given:
  //    P.x == Q.x is vertical (no slope); otherwise the slope
  //    m = (Q.y - P.y) / (Q.x - P.x) in reals, and m == 0 is horizontal. The
  //    same m serves every move, although each moved end is rounded.
  // 3. Visit the boundaries i = kLeft, kRight, kBottom, kTop (1 to 4). At
  //    each, classify the segment as it now is (ClassifySegment): kInside,
  //    draw line(P.x, P.y, Q.x, Q.y) and stop; kInvisible, stop with nothing
  //    drawn. Otherwise, with j = FlagOf(i): when both ends have the same
  //    flag j, go on to the next boundary. Else P is to be the end beyond
  //    boundary i (exchange P and Q when P's flag j is 0), and P moves onto
  //    the boundary, each new coordinate rounded with roundint into 16 bits:
  //      left or right: P.y becomes P.y + (W[i] - P.x) * m, then P.x = W[i];
  //      bottom or top: a vertical segment just takes P.y = W[i]; any other
  //      P.x becomes P.x + (W[i] - P.y) / m, then P.y = W[i].
  //    Then classify again at the same boundary, without moving on: the
  //    shortened segment now passes it, since P lies on it.
  // P and Q are left clipped, and exchanged when an end had to be swapped.
  // A vertical segment never lies across boundaries 1 and 2, nor a
  // horizontal one across 3 and 4, so m is never 0 where it divides.
}

// --- the program ---

namespace {

// The window: left, right, bottom, top.
constexpr WindowRecord kWindow = {{100, 540, 380, 100}};

// The first test segment runs one pixel above the window; the second
// passes exactly through its top-left corner.
constexpr Point kAboveP = {30, 99}, kAboveQ = {600, 99};
constexpr Point kCornerP = {30, 120}, kCornerQ = {170, 80};

// The random ends cover the whole 640 x 480 screen.
constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The random segments are counted from 0 to this.
constexpr int kLastSegment = 100;
// Each random segment stays this long before the next one comes.
constexpr unsigned kPauseMs = 5000;

WindowRecord W;
Point P, Q;
int SegmentNo;

}  // namespace

// The window in red, the two test segments in white, then the random
// segments; a key at the end. graphresult is never asked: when graphics
// do not start, the first drawing call ends the run.
void program_main() {
  cleartext();
  Int gdriver = DETECT, gmode = VGAMED;  // detection replaces the mode
  initgraph(gdriver, gmode, RASTERCLASS_DRIVER_DIR);
  seedrandom();

  W = kWindow;
  setcolor(RED);
  rectangle(W[kLeft], W[kTop], W[kRight], W[kBottom]);

  P = kAboveP;
  Q = kAboveQ;
  ClipAndDraw(W, P, Q, WHITE);
  P = kCornerP;
  Q = kCornerQ;
  ClipAndDraw(W, P, Q, WHITE);

  for (SegmentNo = 0; SegmentNo <= kLastSegment; ++SegmentNo) {
    // the four numbers are drawn in this order
    P.x = static_cast<Int>(randomint(kScreenWidth));
    P.y = static_cast<Int>(randomint(kScreenHeight));
    Q.x = static_cast<Int>(randomint(kScreenWidth));
    Q.y = static_cast<Int>(randomint(kScreenHeight));
    setcolor(BROWN);
    line(P.x, P.y, Q.x, Q.y);
    ClipAndDraw(W, P, Q, LIGHTBLUE);
    delay(kPauseMs);
  }

  getch();
  closegraph();
}
