// rasterfill_plain: rasterfill's screens drawn into a plain byte array with
// no platform at all: no session, no clock, no console, no options. The
// benchmarks run it beside rasterfill to see what the platform adds to a
// whole run, start-up and exit included.
//
// The drawing work is rasterfill's: the title (as one 8 x 8 box a
// character), the outline and median as Bresenham lines, and the two
// halves filled row by row with the same 16-bit interpolation. The delays
// are left out; in a headless run they take no real time either.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Int = int16_t;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBoxSize = 8;  // the width and height of a character
constexpr uint8_t kRed = 4, kYellow = 14, kWhite = 15;

uint8_t g_page[kWidth * kHeight];

// A row from x1 to x2 inclusive, in either order.
void hline(int x1, int x2, int y, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  std::fill(g_page + y * kWidth + x1, g_page + y * kWidth + x2 + 1, colour);
}

// Bresenham's line in any direction, both ends drawn.
void line(int x1, int y1, int x2, int y2, uint8_t colour) {
  if (y1 == y2) return hline(x1, x2, y1, colour);
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    g_page[y1 * kWidth + x1] = colour;
    if (x1 == x2 && y1 == y2) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

// One filled box for each character of the UTF-8 text, from (x, y) rightwards.
void text_boxes(int x, int y, const char* text, uint8_t colour) {
  for (const char* c = text; *c; ++c) {
    const bool continues_a_character = (static_cast<uint8_t>(*c) & 0xC0) == 0x80;
    if (continues_a_character) continue;
    for (int row = y; row < y + kBoxSize; ++row) hline(x, x + kBoxSize - 1, row, colour);
    x += kBoxSize;
  }
}

// rasterfill's FilledTriangle without its delay: vertex 1 the top, vertex 3
// the bottom, and the bottom row left to the outline.
void filled_triangle(Int x1, Int y1, Int x2, Int y2, Int x3, Int y3, uint8_t colour) {
  for (Int y = y1; y < y3; ++y) {
    const Int begin_x = x1 + (x3 - x1) * (y - y1) / (y3 - y1);
    const Int end_x = y < y2 ? x1 + (x2 - x1) * (y - y1) / (y2 - y1) : x2 + (x3 - x2) * (y - y2) / (y3 - y2);
    line(begin_x, y, end_x, y, colour);
  }
}

// rasterfill's DrawTriangle: the outline and median, then the two halves.
void draw_triangle(Int x1, Int y1, Int x2, Int y2, Int x3, Int y3) {
  const Int median_x = (x1 + x3) / 2;
  const Int median_y = (y1 + y3) / 2;
  line(x1, y1, x2, y2, kWhite);
  line(x2, y2, x3, y3, kWhite);
  line(x3, y3, x1, y1, kWhite);
  line(x2, y2, median_x, median_y, kWhite);
  filled_triangle(x2, y2, x1, y1, median_x, median_y, kRed);
  filled_triangle(x2, y2, median_x, median_y, x3, y3, kYellow);
}

}  // namespace

// Draws screen 1 and prints a checksum of the page, so the drawing has an
// effect that the compiler must keep.
int main() {
  text_boxes(50, 400, "Заполнение треугольника линиями", kWhite);
  draw_triangle(50, 250, 250, 100, 290, 300);
  unsigned long checksum = 0;
  for (uint8_t pixel : g_page) checksum += pixel;
  std::printf("rasterfill_plain: page checksum %lu\n", checksum);
  return 0;
}
