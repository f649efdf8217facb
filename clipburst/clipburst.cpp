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
  Code[FlagOf(kTop)] = P.y < W[kTop] ? 1 : 0;
  Code[FlagOf(kBottom)] = P.y > W[kBottom] ? 1 : 0;
  Code[FlagOf(kRight)] = P.x > W[kRight] ? 1 : 0;
  Code[FlagOf(kLeft)] = P.x < W[kLeft] ? 1 : 0;
  Sum = 0;
  for (int j = 1; j <= kBoundaries; ++j) Sum += Code[j];
}

// The number of sides on which both points lie outside; not 0 means the
// segment between them cannot reach the window.
uint8_t CommonOut(Outcode A, Outcode B) {
  uint8_t Common = 0;
  for (int j = 1; j <= kBoundaries; ++j) Common += (A[j] + B[j]) / 2;
  return Common;
}

// Codes both ends and says whether the segment is wholly inside, surely
// invisible or has to be clipped, tested in that order.
void ClassifySegment(Point P, Point Q, WindowRecord W, Outcode& PCode, Outcode& QCode, uint8_t& State) {
  uint8_t PSum, QSum;
  WindowCode(P, W, PCode, PSum);
  WindowCode(Q, W, QCode, QSum);
  if (PSum == 0 && QSum == 0) State = kInside;
  else if (CommonOut(PCode, QCode) != 0) State = kInvisible;
  else State = kMustClip;
}

// --- clipping ---

// Draws the part of P-Q inside the window in the colour, moving the ends
// onto the boundaries they lie beyond; P and Q are left clipped, and
// exchanged when an end had to be swapped to be moved. The slope is taken
// once from the original ends and used for every move, although each moved
// end is rounded to a pixel.
void ClipAndDraw(WindowRecord W, Point& P, Point& Q, uint8_t Colour) {
  setcolor(Colour);
  SegmentKind Kind;
  double m = 0;  // the slope, unused for a vertical segment
  if (P.x == Q.x) {
    Kind = kVertical;
  } else {
    m = static_cast<double>(Q.y - P.y) / static_cast<double>(Q.x - P.x);
    Kind = m == 0 ? kHorizontal : kGeneral;
  }

  // A vertical segment never lies across boundaries 1 and 2, nor a
  // horizontal one across 3 and 4, so m is never 0 where it divides.
  int i = kLeft;
  while (i <= kBoundaries) {
    Outcode PCode, QCode;
    uint8_t State;
    ClassifySegment(P, Q, W, PCode, QCode, State);
    if (State == kInside) {
      line(P.x, P.y, Q.x, Q.y);
      return;
    }
    if (State == kInvisible) return;

    const int j = FlagOf(i);
    if (PCode[j] == QCode[j]) {
      ++i;
      continue;
    }
    // P is to be the end beyond boundary i
    if (PCode[j] == 0) {
      const Point T = P;
      P = Q;
      Q = T;
    }
    if (i == kLeft || i == kRight) {
      P.y = static_cast<Int>(roundint(P.y + static_cast<double>(W[i] - P.x) * m));
      P.x = W[i];
    } else if (Kind == kVertical) {
      P.y = W[i];
    } else {
      P.x = static_cast<Int>(roundint(P.x + static_cast<double>(W[i] - P.y) / m));
      P.y = W[i];
    }
    // i stays: the shortened segment is classified again at the same
    // boundary, which it now passes, since P lies on it
  }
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
