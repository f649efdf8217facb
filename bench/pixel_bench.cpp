// Pixel throughput of the drawing services against the same loops on a
// plain byte array: what a program pays for drawing through the platform
// (the call, the session, the graphics and trace checks, the clipping).
//
// Each loop is one template run twice, once with the service and once
// with the array, so both have the same shape. A compiler barrier in every
// step (DoNotOptimize) keeps the plain loop one pixel at a time, as a call
// per pixel is, instead of letting the compiler turn it into block stores;
// it also makes both loops re-read at every pixel whatever they keep in
// memory rather than in registers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "screen.h"
#include "support/session_fixture.h"

namespace {

using rc::bench::kHeight;
using rc::bench::kPixels;
using rc::bench::kWidth;

// Single pixels and rows may take this long against the plain array.
constexpr double kTargetRatio = 1.5;
constexpr int kColourMask = 0x0F;  // keeps a computed colour a palette index
constexpr int kLineColour = YELLOW;
constexpr const char* kNotStarted = "graphics did not start in 640 x 480 in the headless run";

// A headless run with graphics started in the high mode, for the services
// to draw on.
class GraphicsRun {
 public:
  GraphicsRun() {
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
  }
  // Whether graphics started, on a page the size of the plain one.
  bool started() { return graphresult() == grOk && getmaxx() + 1 == kWidth && getmaxy() + 1 == kHeight; }

 private:
  rc::test::HeadlessRun run_;
};

// A page's worth of colour for each pixel in turn, row by row.
template <class Put>
void put_every_pixel(Put&& put) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int colour = (x ^ y) & kColourMask;
      benchmark::DoNotOptimize(colour);
      put(x, y, colour);
    }
  }
  benchmark::ClobberMemory();
}

// Reads every pixel in turn, row by row.
template <class Get>
void get_every_pixel(Get&& get) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      unsigned colour = get(x, y);
      benchmark::DoNotOptimize(colour);
    }
  }
}

// One full-width horizontal line on every row. The ends are hidden from
// the compiler, as a program's computed ends are, so the plain fill is not
// specialised for a length known in advance.
template <class Row>
void fill_every_row(Row&& row) {
  for (int y = 0; y < kHeight; ++y) {
    int x1 = 0, x2 = kWidth - 1;
    benchmark::DoNotOptimize(x1);
    benchmark::DoNotOptimize(x2);
    row(x1, x2, y);
    benchmark::ClobberMemory();
  }
}

// The plain page: one byte a pixel, rows top to bottom, as the raster keeps it.
using PlainPage = std::vector<uint8_t>;

// The three loops on the plain page, with the array's own stores and loads.
void plain_put(PlainPage& page) {
  put_every_pixel([p = page.data()](int x, int y, int colour) { p[y * kWidth + x] = static_cast<uint8_t>(colour); });
}
void plain_get(PlainPage& page) {
  get_every_pixel([p = page.data()](int x, int y) -> unsigned { return p[y * kWidth + x]; });
}
void plain_rows(PlainPage& page) {
  fill_every_row([p = page.data()](int x1, int x2, int y) {
    std::fill(p + y * kWidth + x1, p + y * kWidth + x2 + 1, static_cast<uint8_t>(kLineColour));
  });
}

// The same three loops through the services, on the current session's screen.
void platform_put() {
  put_every_pixel([](int x, int y, int colour) { putpixel(x, y, colour); });
}
void platform_get() {
  get_every_pixel([](int x, int y) { return getpixel(x, y); });
}
void platform_rows() {
  fill_every_row([](int x1, int x2, int y) { line(x1, y, x2, y); });
}

// A loop timed alone on the plain page. The page holds the picture that
// platform_benchmark draws, so the reads find the same values.
void plain_benchmark(benchmark::State& state, void (*plain)(PlainPage&)) {
  PlainPage page(kPixels);
  plain_put(page);
  for (auto _ : state) plain(page);
  state.SetItemsProcessed(state.iterations() * kPixels);
}

// A loop through the services, timed by turns with its plain counterpart,
// on the same picture and in the same line colour.
void platform_benchmark(benchmark::State& state, void (*platform)(), void (*plain)(PlainPage&)) {
  GraphicsRun run;
  if (!run.started()) return state.SkipWithError(kNotStarted);
  PlainPage page(kPixels);
  plain_put(page);
  platform_put();
  setcolor(kLineColour);
  rc::bench::time_against_plain(state, kTargetRatio, platform, [&] { plain(page); });
  state.SetItemsProcessed(state.iterations() * kPixels);
}

struct PixelCase {
  const char* name;
  void (*platform)();
  void (*plain)(PlainPage&);
};
const PixelCase kCases[] = {
    {"putpixel", platform_put, plain_put},
    {"getpixel", platform_get, plain_get},
    {"hline", platform_rows, plain_rows},
};

// Registers BM_plain_<case> and BM_<case> for every case, each plain loop
// just before the service it is the baseline of.
const bool kRegistered = [] {
  for (const PixelCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_plain_") + c.name).c_str(), plain_benchmark, c.plain);
    benchmark::RegisterBenchmark((std::string("BM_") + c.name).c_str(), platform_benchmark, c.platform, c.plain)
        ->UseManualTime();
  }
  return true;
}();

}  // namespace
