// rasterfill: raster filling, one screen at a time.
//
// Screen 1 fills a triangle with horizontal lines. The median from the top
// vertex cuts it into two triangles, and each half is filled row by row
// from its top vertex down: on every row the line runs from where the row
// crosses the long edge (top to bottom vertex) to where it crosses one of
// the two short edges, both found by integer interpolation.
//
// All values are 16-bit integers, as in the course's programs.
#include <cstdint>

#include "console.h"
#include "screen.h"

using Int = int16_t;

// Starts graphics in the best mode the adapter has; on failure it says why
// and halts after a key.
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

// The prompt goes to the console, so it stands at the text cursor over the
// picture; the cursor is not moved between screens, so later prompts follow on.
void WaitForKey(const char* prompt) {
  writetext(prompt);
  getch();
}

void program_main() {
  GraphInit();

  outtextxy(50, 400, "Заполнение треугольника линиями");
  DrawTriangle(50, 250, 250, 100, 290, 300);
  WaitForKey("\nНажмите клавишу");

  closegraph();
}
