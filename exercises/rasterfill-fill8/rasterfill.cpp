// rasterfill: raster filling, one screen at a time.
//
// Screen 1 fills a triangle with horizontal lines. The median from the top
// vertex cuts it into two triangles, and each half is filled row by row
// from its top vertex down: on every row the line runs from where the row
// crosses the long edge (top to bottom vertex) to where it crosses one of
// the two short edges, both found by integer interpolation.
//
// Screen 2 fills two squares pixel by pixel from a seed inside, by the
// 4-connected and the 8-connected seed fill: each call paints its pixel and
// calls itself on the neighbours, so the order of the recursion can be
// watched, one pixel a millisecond.
//
// Screen 3 fills the regions of a figure of elliptic arcs by the span fill:
// a call finds the run of its row between boundary pixels, draws it as one
// line, and calls itself above and below every pixel of the run.
//
// All values are 16-bit integers, as in the course's programs.
#include <cstdint>

#include "rasterfill.h"

#include "console.h"
#include "screen.h"

using Int = int16_t;

// Starts graphics in the best mode the adapter has; on failure it says why
// and halts after a key.
//
// pivotturn, stepturn, wirespin and solidspin call a different routine of
// the same name (common/graphinit.h): theirs takes the driver and the
// caller's mode variable, uses the driver directory that the build sets,
// and on a failure writes one Russian line and ends without waiting for a
// key. This one takes nothing, starts from automatic detection and a mode
// of 0 every time, looks in the empty (current) directory, and writes the
// English message and waits for a key; both end with exit code 1.
void GraphInit() {
  Int gdriver = DETECT;
  Int gmode = 0;  // chosen by initgraph under automatic detection
  initgraph(gdriver, gmode, "");
  Int errorcode = graphresult();
  if (errorcode != grOk) {
    writetext("Graphics error: ");
    writeline(grapherrormsg(errorcode));
    writetext("Press any key to halt:");
    getch();
    halt(1);
  }
}

// Fills a triangle with horizontal lines in `color`, one line every 10 ms
// so the fill can be watched. Vertex 1 is the top, vertex 3 the bottom and
// vertex 2 lies between them in y.
void FilledTriangle(Int x1, Int y1, Int x2, Int y2, Int x3, Int y3, Int color) {
  setcolor(color);
  // the bottom row is left to the outline, so a triangle of one row draws nothing
  for (Int y = y1; y < y3; ++y) {
    // the row's point on the long edge, from vertex 1 to vertex 3; the
    // product comes first and the quotient truncates toward zero
    Int BeginX = x1 + (x3 - x1) * (y - y1) / (y3 - y1);
    // and on the short edge that the row crosses: above vertex 2 the upper
    // one, from vertex 2 on the lower one
    Int EndX;
    if (y < y2) EndX = x1 + (x2 - x1) * (y - y1) / (y2 - y1);
    else EndX = x2 + (x3 - x2) * (y - y2) / (y3 - y2);
    line(BeginX, y, EndX, y);
    delay(10);
  }
}

// Draws a triangle with its median from vertex 2, then fills the two halves
// that the median cuts off, red then yellow. Vertex 2 is the top, vertex 1
// the middle and vertex 3 the bottom.
void DrawTriangle(Int x1, Int y1, Int x2, Int y2, Int x3, Int y3) {
  // the middle of the side from vertex 1 to vertex 3, where the median ends
  Int MedianaX = (x1 + x3) / 2;
  Int MedianaY = (y1 + y3) / 2;
  setcolor(WHITE);
  line(x1, y1, x2, y2);
  line(x2, y2, x3, y3);
  line(x3, y3, x1, y1);
  line(x2, y2, MedianaX, MedianaY);
  // the yellow half is drawn last, so the pixel the halves share on a row ends yellow
  FilledTriangle(x2, y2, x1, y1, MedianaX, MedianaY, RED);
  FilledTriangle(x2, y2, MedianaX, MedianaY, x3, y3, YELLOW);
}

// --- screen 2: seed fill, pixel by pixel ---

// The fills rely on a closed region and test no coordinates of their own; a
// region that is open to the edge of the screen would run off the raster, so
// every fill also stops there. The screen's last column and row:
constexpr Int kRightmost = 639, kBottommost = 479;

bool OnScreen(Int x, Int y) { return x >= 0 && y >= 0 && x <= kRightmost && y <= kBottommost; }

// Each fill nests a call for every step of its path, so a large enough
// region uses up any stack. Every call first checks the stack, as
// polyfill's fills do, so such a region ends the run with runtime error
// 202 rather than a crash.

// 4-connected seed fill: recolours the pixels of colour BkCol that connect
// to (x, y) through left, right, up and down neighbours, with RegCol.
void Link4(Int x, Int y, Int BkCol, Int RegCol) {
  stackcheck();
  if (!OnScreen(x, y)) return;
  if (getpixel(x, y) != BkCol) return;
  // only matters when both colours are the same: then nothing is filled
  if (getpixel(x, y) == RegCol) return;
  putpixel(x, y, RegCol);
  delay(1);
  // left first, so the fill runs left along the row, climbs, and snakes back
  Link4(x - 1, y, BkCol, RegCol);
  Link4(x + 1, y, BkCol, RegCol);
  Link4(x, y - 1, BkCol, RegCol);
  Link4(x, y + 1, BkCol, RegCol);
}

// 8-connected seed fill: the same, with the diagonal neighbours too, so it
// also passes between two pixels that touch only at a corner.
void Link8(Int x, Int y, Int BkCol, Int RegCol) {
  // To write: the 8-connected seed fill. Recolour with RegCol the pixels of
  // colour BkCol that connect to (x, y) through any of their eight
  // neighbours, the diagonal ones too, so the fill also passes between two
  // pixels that touch only at a corner.
  //
  // Each call, in this order:
  //  - stackcheck(), first, so a region too deep for the stack ends the run
  //    with runtime error 202 rather than a crash;
  //  - return at once when (x, y) is off the screen (OnScreen), when its
  //    pixel is not BkCol, or when it is already RegCol (that matters only
  //    when the two colours are the same: then nothing is filled);
  //  - putpixel(x, y, RegCol), then delay(1), a pixel a millisecond;
  //  - call itself on the eight neighbours, each call finishing before the
  //    next starts: the left column, middle first, then up, then down
  //    ((x - 1, y), (x - 1, y - 1), (x - 1, y + 1)); the right column in the
  //    same order; then straight up (x, y - 1) and straight down (x, y + 1).
  //
  // Pitfall: the order of the eight calls is the order the pixels are
  // painted in; the check compares every putpixel, so a neighbour visited
  // out of turn shows at the first pixel it paints.
}

// --- screen 3: span fill of a figure of arcs ---

// The figure: an eye inside a body that a bump, a notch and a big lower
// half close; arcs 2, 3 and 4 meet end to end on the row y = 190.
void DrawFigure() {
  ellipse(230, 190, 0, 360, 50, 30);
  ellipse(230, 190, 0, 180, 100, 80);
  ellipse(430, 190, 180, 0, 100, 80);
  ellipse(330, 190, 180, 0, 200, 180);
}

// A frame 3 pixels inside the screen's edges, so the outer fill stays on it.
void DrawBox() {
  setcolor(YELLOW);
  line(3, 3, 3, getmaxy() - 3);
  line(3, 3, getmaxx() - 3, 3);
  line(getmaxx() - 3, 3, getmaxx() - 3, getmaxy() - 3);
  line(3, getmaxy() - 3, getmaxx() - 3, getmaxy() - 3);
}

// A pixel that ends a scan: the boundary, or a pixel already filled. Each
// test reads the pixel, the second only when the first did not decide.
bool StopsScan(Int x, Int y, Int BndCol, Int RegCol) {
  if (getpixel(x, y) == BndCol) return true;
  return getpixel(x, y) == RegCol;
}

// Span fill: fills the region around (x, y) bounded by BndCol with RegCol.
void FillFigure(Int x, Int y, Int BndCol, Int RegCol) {
  stackcheck();
  if (!OnScreen(x, y)) return;
  if (getpixel(x, y) == BndCol) return;
  setcolor(RegCol);
  // the run's left end: scan left from the seed itself, then step back
  Int x1 = x;
  while (x1 >= 0 && !StopsScan(x1, y, BndCol, RegCol)) x1 = x1 - 1;
  x1 = x1 + 1;
  // and its right end
  Int x2 = x;
  while (x2 <= kRightmost && !StopsScan(x2, y, BndCol, RegCol)) x2 = x2 + 1;
  x2 = x2 - 1;
  // a run of one pixel is neither drawn nor continued from, like an empty one
  if (x2 <= x1) return;
  line(x1, y, x2, y);
  // above and below every pixel of the run, left to right
  for (Int i = x1; i <= x2; ++i) {
    FillFigure(i, y - 1, BndCol, RegCol);
    FillFigure(i, y + 1, BndCol, RegCol);
  }
}

// --- the frame ---

// The prompt goes to the console, so it stands at the text cursor over the
// picture; the cursor is not moved between screens, so later prompts follow on.
void WaitForKey(const char* prompt) {
  writetext(prompt);
  getch();
}

void TriangleScreen() {
  outtextxy(50, 400, "Заполнение треугольника линиями");
  DrawTriangle(50, 250, 250, 100, 290, 300);
  WaitForKey("\nНажмите клавишу");
}

// Two equal squares, outlined in yellow, each filled light blue from a seed inside.
void SeedFillScreen() {
  cleardevice();
  setcolor(YELLOW);
  outtextxy(50, 400, "Закрашиваем прямоугольники");
  outtextxy(400, 100, "4-х связный");
  rectangle(400, 120, 450, 170);
  Link4(420, 150, BLACK, LIGHTBLUE);
  outtextxy(200, 100, "8-ми связный");
  rectangle(200, 120, 250, 170);
  Link8(230, 130, BLACK, LIGHTBLUE);
  WaitForKey("Нажмите клавишу");
}

// The figure and the frame in yellow; then the body, the eye and the
// outside are filled up to the yellow boundary. The green title lies
// outside and is painted over, since only yellow stops a scan.
void FigureScreen() {
  cleardevice();
  setcolor(GREEN);
  outtextxy(50, 400, "Рисуем фигуру");
  setcolor(YELLOW);
  DrawFigure();
  DrawBox();
  FillFigure(330, 300, YELLOW, BLUE);
  FillFigure(230, 190, YELLOW, RED);
  FillFigure(10, 10, YELLOW, MAGENTA);
  WaitForKey("Нажмите клавишу");
}

void program_main() {
  GraphInit();
  TriangleScreen();
  SeedFillScreen();
  FigureScreen();
  closegraph();
}
