// How deep polyfill's seed fills nest, as the trace (--trace-depth) and
// the teaching view's stack give it, against models of their recursion on
// the same regions (support/fill_model.h).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fills.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/fill_model.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

// The line-by-line fill as LineFill runs it: at `depth` the run of the
// row between bounding pixels (the border or the fill colour), then for
// each of its pixels the helper one deeper, above and then below, which
// enters the fill again, two deeper, where the pixel is unfilled. Their
// tests of pixels and of the screen's edge call nothing and are never on
// the stack.
void line_model(Grid& grid, int x, int y, int colour, int border, uint32_t depth, FillModel& model) {
  const auto bounds = [&](int at_x, int at_y) { return grid.at(at_x, at_y) == border || grid.at(at_x, at_y) == colour; };
  model.reached(depth);
  if (!grid.inside(x, y) || bounds(x, y)) return;
  int left = x, right = x;
  while (left >= 0 && !bounds(left, y)) --left;
  while (right < Grid::kWidth && !bounds(right, y)) ++right;
  ++left, --right;
  for (int i = left; i <= right; ++i) grid.set(i, y, colour);
  model.drawn.push_back(Drawn{left, y, right, depth});
  for (int i = left; i <= right; ++i) {
    for (const int row : {y - 1, y + 1}) {
      model.reached(depth + 1);
      if (grid.inside(i, row) && !bounds(i, row)) line_model(grid, i, row, colour, border, depth + 2, model);
    }
  }
}

// The outline of polyfill's second screen, as its DrawShape draws it.
constexpr int kShape[][4] = {{100, 100, 150, 200}, {150, 200, 200, 250}, {200, 250, 150, 300}, {150, 300, 100, 400},
                             {100, 400, 50, 300},  {1, 250, 50, 300},    {1, 250, 50, 200},    {100, 100, 50, 200}};
void draw_shape() {
  for (const auto& edge : kShape) line(edge[0], edge[1], edge[2], edge[3]);
}
// The square of its third screen.
void draw_square() { rectangle(100, 100, 200, 200); }

// A fill on its outline, drawn in red, and its model from `depth` on the grid the outline left.
struct FillCase {
  const char* name;
  void (*outline)();
  std::function<void()> fill;
  std::function<void(Grid&, uint32_t, FillModel&)> model;
  const char* drawing;  // the call that draws: putpixel or line
  const char* site;
};
void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

const std::vector<Step> kFill4Steps{{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

const FillCase kFills[] = {
    {"LineFill", draw_shape, [] { LineFill(100, 250, YELLOW, RED); },
     [](Grid& grid, uint32_t depth, FillModel& model) { line_model(grid, 100, 250, YELLOW, RED, depth, model); },
     "line", "polyfill/fills.cpp:198"},
    {"Fill4", draw_square, [] { Fill4(110, 150, BLUE, RED); },
     [](Grid& grid, uint32_t depth, FillModel& model) { seed_model(grid, 110, 150, BLACK, BLUE, kFill4Steps, depth, model); },
     "putpixel", "polyfill/fills.cpp:211"},
};

class FillDepth : public ::testing::TestWithParam<FillCase> {};

// Called from the test, the fill's first call is the only routine on the stack.
TEST_P(FillDepth, TraceAndStackGiveTheModelsDepths) {
  const FillCase& c = GetParam();
  const std::string folder = fresh_folder("polyfill-depth");
  const Options options = depth_traced(folder);
  HeadlessRun run("", options);
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  setcolor(RED);
  c.outline();
  Grid grid;
  for (int y = 0; y < Grid::kHeight; ++y)
    for (int x = 0; x < Grid::kWidth; ++x) grid.set(x, y, getpixel(x, y));
  FillModel model;
  c.model(grid, 1, model);

  c.fill();
  run.session().trace().flush();
  EXPECT_EQ(traced_drawing(trace_lines(options.trace_path), c.drawing, c.site), model.drawn);
  EXPECT_EQ(run.session().watchers().calls().routines().deepest(), model.deepest);
}

INSTANTIATE_TEST_SUITE_P(SeedFills, FillDepth, ::testing::ValuesIn(kFills), CaseName{});

// In the program the square's fill runs inside program_main and
// Fill4Screen, 5,041 calls deep at its deepest pixel.
TEST(ProgramDepth, Fill4OfTheThirdScreenNestsAsItsModel) {
  const std::string folder = fresh_folder("polyfill-run-depth");
  const ProgramResult result =
      run_program("polyfill", {"--headless", "--keys", "@" RASTERCLASS_SOURCE_DIR "/polyfill/demo.keys", "--trace",
                               folder + "/trace.txt", "--trace-sites", "--trace-depth"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  Grid grid;
  grid.outline(100, 100, 200, 200, RED);
  FillModel model;
  seed_model(grid, 110, 150, BLACK, BLUE, kFill4Steps, 3, model);
  const std::vector<Drawn> traced = traced_drawing(trace_lines(folder + "/trace.txt"), "putpixel", "polyfill/fills.cpp:211");
  EXPECT_EQ(traced, model.drawn);
  uint32_t deepest_pixel = 0;
  for (const Drawn& pixel : traced) deepest_pixel = std::max(deepest_pixel, pixel.depth - 2);
  EXPECT_EQ(deepest_pixel, 5041u);
}

}  // namespace
}  // namespace rc::test
