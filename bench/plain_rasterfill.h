// rasterfill's drawing on a plain byte array with no platform at all: no
// session, no clock, no console, no options. It is the baseline that the
// benchmarks hold rasterfill's own runs against, so it does the same work
// pixel for pixel: the same integer interpolation, the same lines, the same
// fills in the same order. The delays are left out; in a headless run they
// take no real time either.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace rc::plain {

using Int = int16_t;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr int kBoxSize = 8;  // the width and height of a character
constexpr uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kMagenta = 5, kLightBlue = 9, kYellow = 14,
                  kWhite = 15;

// One byte a pixel, rows top to bottom, as the raster keeps a page.
struct Page {
  uint8_t pixels[kPixels] = {};

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
  int get(int x, int y) const { return pixels[y * kWidth + x]; }
  void put(int x, int y, uint8_t colour) { pixels[y * kWidth + x] = colour; }
  void clear() { std::fill(pixels, pixels + kPixels, kBlack); }

  // A row from x1 to x2 inclusive, in either order.
  void hline(int x1, int x2, int y, uint8_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    std::fill(pixels + y * kWidth + x1, pixels + y * kWidth + x2 + 1, colour);
  }

  // Bresenham's line in any direction, both ends drawn.
  void line(int x1, int y1, int x2, int y2, uint8_t colour) {
    if (y1 == y2) return hline(x1, x2, y1, colour);
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      put(x1, y1, colour);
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

  void rectangle(int left, int top, int right, int bottom, uint8_t colour) {
    hline(left, right, top, colour);
    hline(left, right, bottom, colour);
    line(left, top, left, bottom, colour);
    line(right, top, right, bottom, colour);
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
};

// rasterfill's FilledTriangle: vertex 1 the top, vertex 3 the bottom, and
// the bottom row left to the outline.
inline void filled_triangle(Page& page, Int x1, Int y1, Int x2, Int y2, Int x3, Int y3, uint8_t colour) {
  for (Int y = y1; y < y3; ++y) {
    const Int begin_x = x1 + (x3 - x1) * (y - y1) / (y3 - y1);
    const Int end_x = y < y2 ? x1 + (x2 - x1) * (y - y1) / (y2 - y1) : x2 + (x3 - x2) * (y - y2) / (y3 - y2);
    page.line(begin_x, y, end_x, y, colour);
  }
}

// rasterfill's DrawTriangle: the outline and median, then the two halves.
inline void draw_triangle(Page& page, Int x1, Int y1, Int x2, Int y2, Int x3, Int y3) {
  const Int median_x = (x1 + x3) / 2;
  const Int median_y = (y1 + y3) / 2;
  page.line(x1, y1, x2, y2, kWhite);
  page.line(x2, y2, x3, y3, kWhite);
  page.line(x3, y3, x1, y1, kWhite);
  page.line(x2, y2, median_x, median_y, kWhite);
  filled_triangle(page, x2, y2, x1, y1, median_x, median_y, kRed);
  filled_triangle(page, x2, y2, median_x, median_y, x3, y3, kYellow);
}

// rasterfill's Link4 and Link8: the same tests, the same neighbour order,
// the same bound at the screen's edge.
inline void link4(Page& page, Int x, Int y, Int old_colour, Int new_colour) {
  if (!page.inside(x, y) || page.get(x, y) != old_colour || page.get(x, y) == new_colour) return;
  page.put(x, y, new_colour);
  link4(page, x - 1, y, old_colour, new_colour);
  link4(page, x + 1, y, old_colour, new_colour);
  link4(page, x, y - 1, old_colour, new_colour);
  link4(page, x, y + 1, old_colour, new_colour);
}

inline void link8(Page& page, Int x, Int y, Int old_colour, Int new_colour) {
  if (!page.inside(x, y) || page.get(x, y) != old_colour || page.get(x, y) == new_colour) return;
  page.put(x, y, new_colour);
  for (int dx : {-1, 1}) {
    link8(page, x + dx, y, old_colour, new_colour);
    link8(page, x + dx, y - 1, old_colour, new_colour);
    link8(page, x + dx, y + 1, old_colour, new_colour);
  }
  link8(page, x, y - 1, old_colour, new_colour);
  link8(page, x, y + 1, old_colour, new_colour);
}

// rasterfill's FillFigure: the run between boundary or filled pixels, each
// scan step reading the pixel up to twice, a run of one pixel left alone,
// then the rows above and below every pixel of the run.
inline void fill_figure(Page& page, Int x, Int y, Int boundary, Int colour) {
  if (!page.inside(x, y) || page.get(x, y) == boundary) return;
  const auto stops = [&](Int at) { return page.get(at, y) == boundary || page.get(at, y) == colour; };
  Int x1 = x;
  while (x1 >= 0 && !stops(x1)) --x1;
  ++x1;
  Int x2 = x;
  while (x2 < kWidth && !stops(x2)) ++x2;
  --x2;
  if (x2 <= x1) return;
  page.hline(x1, x2, y, colour);
  for (Int i = x1; i <= x2; ++i) {
    fill_figure(page, i, y - 1, boundary, colour);
    fill_figure(page, i, y + 1, boundary, colour);
  }
}

// The figure screen's three fills, on a page that holds its drawing.
inline void fill_figure_regions(Page& page) {
  fill_figure(page, 330, 300, kYellow, kBlue);
  fill_figure(page, 230, 190, kYellow, kRed);
  fill_figure(page, 10, 10, kYellow, kMagenta);
}

}  // namespace rc::plain
