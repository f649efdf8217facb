// rasterfill_plain: rasterfill's three screens drawn into a plain byte
// array with no platform at all. The benchmarks run it beside rasterfill
// to see what the platform adds to a whole run, start-up and exit included.
//
// The drawing work is rasterfill's (plain_rasterfill.h), with the titles
// drawn as one 8 x 8 box a character. The figure's arcs are the one thing
// borrowed: they are drawn once by the raster core and copied in, so that
// the span fills meet the same boundary pixel for pixel and do the same work.
#include <cstdio>

#include "plain_rasterfill.h"
#include "raster.h"

namespace {

using namespace rc::plain;

Page g_page;

void triangle_screen() {
  g_page.text_boxes(50, 400, "Заполнение треугольника линиями", kWhite);
  draw_triangle(g_page, 50, 250, 250, 100, 290, 300);
}

void seed_fill_screen() {
  g_page.clear();
  g_page.text_boxes(50, 400, "Закрашиваем прямоугольники", kYellow);
  g_page.text_boxes(400, 100, "4-х связный", kYellow);
  g_page.rectangle(400, 120, 450, 170, kYellow);
  link4(g_page, 420, 150, kBlack, kLightBlue);
  g_page.text_boxes(200, 100, "8-ми связный", kYellow);
  g_page.rectangle(200, 120, 250, 170, kYellow);
  link8(g_page, 230, 130, kBlack, kLightBlue);
}

// rasterfill's DrawFigure, by the raster core, copied onto the page.
void draw_figure() {
  rc::Raster arcs;
  arcs.reset(kWidth, kHeight, 1);
  arcs.ellipse(230, 190, 0, 360, 50, 30, kYellow);
  arcs.ellipse(230, 190, 0, 180, 100, 80, kYellow);
  arcs.ellipse(430, 190, 180, 0, 100, 80, kYellow);
  arcs.ellipse(330, 190, 180, 0, 200, 180, kYellow);
  const uint8_t* drawn = arcs.page_pixels(0);
  for (int i = 0; i < kPixels; ++i)
    if (drawn[i] != kBlack) g_page.pixels[i] = drawn[i];
}

void figure_screen() {
  g_page.clear();
  g_page.text_boxes(50, 400, "Рисуем фигуру", kGreen);
  draw_figure();
  // the frame 3 pixels inside the screen's edges
  const int kInset = 3;
  g_page.rectangle(kInset, kInset, kWidth - 1 - kInset, kHeight - 1 - kInset, kYellow);
  fill_figure_regions(g_page);
}

}  // namespace

// Draws the three screens and prints a checksum of the last page, so the
// drawing has an effect that the compiler must keep.
int main() {
  triangle_screen();
  seed_fill_screen();
  figure_screen();
  unsigned long checksum = 0;
  for (uint8_t pixel : g_page.pixels) checksum += pixel;
  std::printf("rasterfill_plain: page checksum %lu\n", checksum);
  return 0;
}
