// polyfile: three fills side by side on one screen, each under its caption:
// the scan-line fill of a polygon of eight edges read from a text file, the
// line-by-line seed fill of a six-sided outline, and the 4-connected seed
// fill of a trapezoid. The fills are polyfill's (polyfill/fills.cpp).
//
// All values are 16-bit integers, as in the course's programs.
#include <cstdint>

#include "console.h"
#include "fills.h"
#include "program.h"
#include "screen.h"

using Int = int16_t;

// The polygon file's name, when the command line gives another one.
const rc::ProgramArgument program_argument{"FILE", "the polygon file to read instead of text.txt"};

namespace {

// The polygon always has eight edges; a file with fewer pads them with
// zeros, points at (0, 0) that are horizontal and fill nothing.
constexpr Int kFileEdges = 8;

// One number from its own line of the file; the rest of the line is skipped.
Int ReadNumber(TextFile& file) {
  const Int value = readint(file);
  readln(file);
  return value;
}

// The eight edges, x and y of the first end then of the second, 32 numbers
// in all; whatever follows them is not read. The whole file is read before
// anything is filled, so a bad number stops the program with nothing drawn.
void ReadPolygon() {
  TextFile file;
  openread(file, programargument("text.txt"));
  EdgeCount = kFileEdges;
  PolyEdges.assign(EdgeCount, PolyEdge{});
  for (PolyEdge& edge : PolyEdges) {
    edge.x1 = ReadNumber(file);
    edge.y1 = ReadNumber(file);
    edge.x2 = ReadNumber(file);
    edge.y2 = ReadNumber(file);
  }
}

// The file's polygon, filled in light cyan wherever its coordinates place it.
void ScanFill() {
  ReadPolygon();
  ScanFill(LIGHTCYAN);
}

// A red outline of six sides, filled yellow a run at a time.
void LineFillFigure() {
  setcolor(RED);
  line(350, 100, 350, 200);
  line(350, 200, 320, 200);
  line(320, 200, 320, 130);
  line(320, 130, 300, 140);
  line(300, 140, 300, 120);
  line(300, 120, 350, 100);
  LineFill(340, 150, YELLOW, RED);
}

// A red trapezoid, filled green pixel by pixel.
void Fill4Figure() {
  setcolor(RED);
  line(500, 100, 530, 100);
  line(490, 130, 540, 130);
  line(500, 100, 490, 130);
  line(530, 100, 540, 130);
  Fill4(515, 110, GREEN, RED);
}

}  // namespace

// The program ends in graphics: it never calls closegraph.
void program_main() {
  Int gdriver = DETECT, gmode = 0;
  initgraph(gdriver, gmode, "");
  setcolor(MAGENTA);
  outtextxy(90, 50, "САР");
  outtextxy(270, 50, "Построчный алгоритм");
  outtextxy(480, 50, "Затравочный алгоритм");
  ScanFill();
  LineFillFigure();
  Fill4Figure();
  getch();
}
