// How deep rasterfill's fills nest, as the trace (--trace-depth) and the
// teaching view's stack give it, against models of their recursion on the
// same regions (support/fill_model.h).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console.h"
#include "program.h"
#include "rasterfill.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/fill_model.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// The seed fills of the second screen: the square each fills, its seed
// and the order in which each call goes on to its neighbours.
struct SeedFillCase {
  const char* name;
  void (*fill)(int16_t, int16_t, int16_t, int16_t);
  int left, top, right, bottom, seed_x, seed_y;
  std::vector<Step> steps;
  const char* putpixel_site;
};
void PrintTo(const SeedFillCase& c, std::ostream* out) { *out << c.name; }

const SeedFillCase kSeedFills[] = {
    {"Link4", Link4, 400, 120, 450, 170, 420, 150, {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}, "rasterfill/rasterfill.cpp:111"},
    {"Link8", Link8, 200, 120, 250, 170, 230, 130,
     {{-1, 0}, {-1, -1}, {-1, 1}, {1, 0}, {1, -1}, {1, 1}, {0, -1}, {0, 1}}, "rasterfill/rasterfill.cpp:127"},
};

// The model of a case's fill on its square, its calls `outer` deep in routines.
FillModel seed_fill_model(const SeedFillCase& c, uint32_t outer) {
  Grid grid;
  grid.outline(c.left, c.top, c.right, c.bottom, YELLOW);
  FillModel model;
  seed_model(grid, c.seed_x, c.seed_y, BLACK, LIGHTBLUE, c.steps, outer + 1, model);
  return model;
}

class SeedFillDepth : public ::testing::TestWithParam<SeedFillCase> {};

// In the program each fill runs inside program_main and SeedFillScreen.
TEST_P(SeedFillDepth, TraceGivesEveryPixelsDepth) {
  const std::string folder = fresh_folder("rasterfill-depth");
  const ProgramResult result = run_program(
      "rasterfill", {"--headless", "--keys", "xxx", "--trace", folder + "/trace.txt", "--trace-sites", "--trace-depth"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const FillModel model = seed_fill_model(GetParam(), 2);
  EXPECT_EQ(traced_drawing(trace_lines(folder + "/trace.txt"), "putpixel", GetParam().putpixel_site), model.drawn);
}

// Called from the test, the fill is the only routine on the stack.
TEST_P(SeedFillDepth, DeepestIsTheModels) {
  HeadlessGraphics run;
  ASSERT_TRUE(run.started());
  const SeedFillCase& c = GetParam();
  setcolor(YELLOW);
  rectangle(c.left, c.top, c.right, c.bottom);
  c.fill(c.seed_x, c.seed_y, BLACK, LIGHTBLUE);
  EXPECT_EQ(run.session().watchers().calls().routines().deepest(), seed_fill_model(c, 0).deepest);
}

INSTANTIATE_TEST_SUITE_P(SecondScreen, SeedFillDepth, ::testing::ValuesIn(kSeedFills), CaseName{});

// The span fill as FillFigure runs it: a run of the row bounded by the
// boundary or the fill colour, drawn at `depth` unless a pixel wide, then
// the calls above and below each of its pixels. Its tests of the screen's
// edge and of the pixels it scans call nothing and are never on the stack.
void span_model(Grid& grid, int x, int y, int boundary, int colour, uint32_t depth, FillModel& model) {
  model.reached(depth);
  if (!grid.inside(x, y) || grid.at(x, y) == boundary) return;
  const auto stops = [&](int at) { return grid.at(at, y) == boundary || grid.at(at, y) == colour; };
  int x1 = x, x2 = x;
  while (x1 >= 0 && !stops(x1)) --x1;
  while (x2 < Grid::kWidth && !stops(x2)) ++x2;
  ++x1, --x2;
  if (x2 <= x1) return;
  for (int i = x1; i <= x2; ++i) grid.set(i, y, colour);
  model.drawn.push_back(Drawn{x1, y, x2, depth});
  for (int i = x1; i <= x2; ++i) {
    span_model(grid, i, y - 1, boundary, colour, depth + 1, model);
    span_model(grid, i, y + 1, boundary, colour, depth + 1, model);
  }
}

// The third screen's three fills, each followed by a wait that samples the
// depth, so that every fill's deepest stands in a span of the depth series.
TEST(SpanFillDepth, TraceAndSeriesGiveEachFillsDepth) {
  const std::string folder = fresh_folder("rasterfill-span-depth");
  const Options options = depth_traced(folder);
  HeadlessRun run("", options);
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  setcolor(YELLOW);
  DrawFigure();
  DrawBox();
  Grid grid;
  for (int y = 0; y < Grid::kHeight; ++y)
    for (int x = 0; x < Grid::kWidth; ++x) grid.set(x, y, getpixel(x, y));

  struct Fill {
    int x, y, colour;
  };
  const Fill fills[] = {{330, 300, BLUE}, {230, 190, RED}, {10, 10, MAGENTA}};
  std::vector<Drawn> expected;
  std::vector<uint32_t> deepest;
  for (const Fill& fill : fills) {
    FillModel model;
    span_model(grid, fill.x, fill.y, YELLOW, fill.colour, 1, model);
    expected.insert(expected.end(), model.drawn.begin(), model.drawn.end());
    deepest.push_back(model.deepest);
    FillFigure(fill.x, fill.y, YELLOW, fill.colour);
    delay(1);
  }
  run.session().trace().flush();
  EXPECT_EQ(traced_drawing(trace_lines(options.trace_path), "line", "rasterfill/rasterfill.cpp:185"), expected);

  RoutineLog& log = run.session().watchers().calls().routines();
  log.publish();
  uint64_t version = 0;
  RoutineView view;
  ASSERT_TRUE(log.latest(version, view));
  // a span a fill, each ended by the wait after it
  std::vector<uint32_t> highs;
  for (const DepthSpan& span : view.series) highs.push_back(span.high);
  EXPECT_EQ(highs, deepest);
  EXPECT_EQ(view.deepest, *std::max_element(deepest.begin(), deepest.end()));
}

// With the course's own 16 KB of stack a fill of the whole screen ends in
// runtime error 202 (rasterfill_fills_test): it ends at its deepest, one
// call below the last pixel it painted, and a stack that is larger by the
// same room each time lets it nest deeper by the same number of calls.
TEST(StackDepth, RuntimeError202EndsAtTheDepthTheStackAllows) {
  std::vector<uint32_t> deepest;
  for (const size_t course_kb : {16, 32, 48}) {
    const std::string folder = fresh_folder("rasterfill-202-depth");
    const Options options = depth_traced(folder);
    HeadlessRun run("", options);
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    static size_t stack_bytes;
    stack_bytes = size_t{256 + course_kb} * 1024;
    const ProgramEntry on_a_small_stack = [] {
      rc::set_program_stack({rc::program_stack().base, stack_bytes});
      Link4(320, 240, BLACK, LIGHTBLUE);
    };
    ASSERT_EQ(run_program_and_wait(run.session(), on_a_small_stack), 202);
    const std::vector<std::string> lines = trace_lines(options.trace_path);
    ASSERT_FALSE(lines.empty());
    RoutineLog& log = run.session().watchers().calls().routines();
    uint64_t version = 0;
    RoutineView view;
    ASSERT_TRUE(log.latest(version, view));
    const uint32_t last_depth = static_cast<uint32_t>(std::stoul(lines.back().substr(lines.back().rfind(' ') + 1)));
    EXPECT_EQ(view.deepest, last_depth + 1) << lines.back();
    EXPECT_EQ(view.series.back().high, view.deepest);
    deepest.push_back(view.deepest);
  }
  EXPECT_NEAR(double(deepest[2]) - deepest[1], double(deepest[1]) - deepest[0], 1);
  EXPECT_GT(deepest[1], deepest[0]);
}

}  // namespace
}  // namespace rc::test
