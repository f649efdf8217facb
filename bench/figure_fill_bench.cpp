// The figure screen's three span fills in a headless run, where the clock
// is virtual and only the work counts, against the same fills on a plain
// byte array: what the pixel reads and runs cost through the services.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "plain_rasterfill.h"
#include "rasterfill.h"
#include "screen.h"
#include "support/session_fixture.h"

namespace {

using rc::plain::Page;

constexpr double kTargetRatio = 2;

// rasterfill's figure screen up to its fills: the title, the arcs, the frame.
void draw_figure_screen() {
  cleardevice();
  setcolor(GREEN);
  outtextxy(50, 400, "Рисуем фигуру");
  setcolor(YELLOW);
  DrawFigure();
  DrawBox();
}

// The three fills as the screen makes them: the body, the eye, the outside.
void platform_fills() {
  FillFigure(330, 300, YELLOW, BLUE);
  FillFigure(230, 190, YELLOW, RED);
  FillFigure(10, 10, YELLOW, MAGENTA);
}

// The services' page copied into a plain one.
void copy_screen(Page& page) {
  for (int y = 0; y < rc::plain::kHeight; ++y)
    for (int x = 0; x < rc::plain::kWidth; ++x) page.put(x, y, getpixel(x, y));
}

void BM_figure_fills(benchmark::State& state) {
  rc::test::HeadlessRun run;
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  if (graphresult() != grOk || getmaxx() + 1 != rc::plain::kWidth || getmaxy() + 1 != rc::plain::kHeight)
    return state.SkipWithError("graphics did not start in 640 x 480 in the headless run");

  // the plain fills start from the same drawing, and must end with the same picture
  const auto drawn = std::make_unique<Page>();
  const auto plain = std::make_unique<Page>();
  const auto platform_result = std::make_unique<Page>();
  draw_figure_screen();
  copy_screen(*drawn);
  platform_fills();
  copy_screen(*platform_result);
  *plain = *drawn;
  rc::plain::fill_figure_regions(*plain);
  if (!std::equal(plain->pixels, plain->pixels + rc::plain::kPixels, platform_result->pixels))
    return state.SkipWithError("the plain fills do not end with rasterfill's picture");

  rc::bench::time_against_plain(
      state, kTargetRatio, platform_fills, [&] { rc::plain::fill_figure_regions(*plain); },
      [&] {
        draw_figure_screen();
        *plain = *drawn;
      });
}

}  // namespace

BENCHMARK(BM_figure_fills)->Unit(benchmark::kMillisecond)->UseManualTime();
