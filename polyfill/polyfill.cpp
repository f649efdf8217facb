// polyfill: a polygon the user enters as a list of edges is filled by the
// scan-line method (fills.cpp); then two fixed figures are filled from a
// seed inside them, line by line and pixel by pixel.
//
// All values are 16-bit integers, as in the course's programs.
#include <cstdint>
#include <string>

#include "console.h"
#include "fills.h"
#include "screen.h"

using Int = int16_t;

namespace {

// One number from its own line of input; the rest of the line is dropped.
Int ReadNumber() {
  const Int value = readint();
  readln();
  return value;
}

// The dialogue: how many edges, then the four coordinates of each, first
// end then second, one prompt and one line apiece. Nothing is checked.
void ReadPolygon() {
  cleartext();
  writeline("Введите кол-во рёбер в фигуре");
  EdgeCount = ReadNumber();
  PolyEdges.assign(EdgeCount > 0 ? EdgeCount : 0, PolyEdge{});
  for (Int i = 1; i <= EdgeCount; ++i) {
    PolyEdge& edge = PolyEdges[i - 1];
    Int* coordinates[] = {&edge.x1, &edge.y1, &edge.x2, &edge.y2};
    const char* axes[] = {"x", "y", "x", "y"};
    for (int k = 0; k < 4; ++k) {
      writeline(std::string("Введите координату ") + axes[k] + " " + std::to_string(i) + " ребра");
      *coordinates[k] = ReadNumber();
    }
  }
}

// The outline of eight sides that the line-by-line fill fills; it leaves
// red as the current colour.
void DrawShape() {
  setcolor(RED);
  line(100, 100, 150, 200);
  line(150, 200, 200, 250);
  line(200, 250, 150, 300);
  line(150, 300, 100, 400);
  line(100, 400, 50, 300);
  line(1, 250, 50, 300);
  line(1, 250, 50, 200);
  line(100, 100, 50, 200);
}

// Screen 2: the outline filled yellow a run at a time from a seed on row
// 250, whose run reaches from x = 2 to x = 199.
void LineFillScreen() {
  cleardevice();
  DrawShape();
  outtextxy(260, 150, "Построчный алгоритм:");
  LineFill(100, 250, YELLOW, RED);
  getch();
}

// Screen 3: a red square filled blue pixel by pixel; the 4-connected fill
// nests one call for each pixel of its path, 5,041 deep here.
void Fill4Screen() {
  cleardevice();
  setcolor(RED);
  line(100, 100, 200, 100);
  line(200, 100, 200, 200);
  line(100, 200, 200, 200);
  line(100, 100, 100, 200);
  outtextxy(250, 150, "Четырехсвязный алгоритм:");
  Fill4(110, 150, BLUE, RED);
  getch();
}

}  // namespace

// The program ends in graphics: it never calls closegraph.
void program_main() {
  ReadPolygon();
  Int gdriver = DETECT, gmode = 0;
  initgraph(gdriver, gmode, "");
  setcolor(WHITE);
  ScanFill(WHITE);
  getch();
  LineFillScreen();
  Fill4Screen();
}
