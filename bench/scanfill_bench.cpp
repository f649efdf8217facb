// polyfill's scan-line fill on polygons far beyond the course's 400 edges,
// with ends anywhere in the 16-bit range, in a headless session: the rows
// off the screen still move every active edge down, so the time grows with
// the polygon's height times its edges, while the pixel work stays bounded
// by the screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "bench_support.h"
#include "fills.h"
#include "screen.h"
#include "support/session_fixture.h"

namespace {

constexpr double kTargetSeconds = 1.0;  // "well under a second" for 2,000 edges
constexpr int kTargetEdges = 2000;
constexpr int kCoordinateRange = 30000;

// A closed polygon of `count` edges between random vertices, the same for every run.
std::vector<PolyEdge> random_polygon(int count) {
  std::mt19937 random(count);
  std::uniform_int_distribution<int> coordinate(-kCoordinateRange, kCoordinateRange);
  std::vector<PolyEdge> edges;
  const int16_t first_x = coordinate(random), first_y = coordinate(random);
  int16_t x = first_x, y = first_y;
  for (int i = 1; i < count; ++i) {
    const int16_t next_x = coordinate(random), next_y = coordinate(random);
    edges.push_back({x, y, next_x, next_y});
    x = next_x;
    y = next_y;
  }
  edges.push_back({x, y, first_x, first_y});
  return edges;
}

void BM_scanfill_random_polygon(benchmark::State& state) {
  rc::test::HeadlessGraphics run;
  if (!run.started()) return state.SkipWithError("graphics did not start in the headless run");
  const int count = static_cast<int>(state.range(0));
  const std::vector<PolyEdge> polygon = random_polygon(count);
  double worst = 0;
  for (auto _ : state) {
    // the fill orients and sorts the edges where they stand, so each run starts afresh
    PolyEdges = polygon;
    EdgeCount = static_cast<int16_t>(count);
    cleardevice();
    const double seconds = rc::bench::seconds_of([] { ScanFill(WHITE); });
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  if (count == kTargetEdges) {
    char label[80];
    std::snprintf(label, sizeof label, "worst %.3f s (target below %.1f s: %s)", worst, kTargetSeconds,
                  worst < kTargetSeconds ? "met" : "missed");
    state.SetLabel(label);
  }
}

}  // namespace

BENCHMARK(BM_scanfill_random_polygon)->Arg(kTargetEdges)->Arg(30000)->Unit(benchmark::kMillisecond)->UseManualTime();
