// polyfill end to end: the real program, run headless, its dialogue typed
// from a key script, checked through its output and its snapshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image.h"
#include "support/golden.h"
#include "support/pictures.h"
#include "support/programs.h"

namespace rc::test {
namespace {

constexpr int kBlue = 1, kRed = 4, kYellow = 14, kWhite = 15;

// The key script that types each number and Enter, then presses a key at
// each of the three screens.
std::string dialogue(const std::vector<int>& numbers) {
  std::string script;
  for (int n : numbers) script += std::to_string(n) + "{Enter}";
  return script + "xxx";
}

// The snapshots of a run with n edges: one at each of the 1 + 4n line
// inputs, then the three screens, then the end.
int screen_snapshot(int edges, int screen) { return 1 + 4 * edges + screen; }

// The course's triangle, typed in with two of its edges pointing upwards.
const std::vector<int> kTriangle = {3, 100, 100, 200, 300, 200, 300, 50, 250, 50, 250, 100, 100};
constexpr int kTriangleEdges = 3;

class TriangleRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fresh_folder("polyfill-triangle");
    result_ = run_program("polyfill", {"--headless", "--keys", dialogue(kTriangle), "--snapshot-dir", folder_});
  }
  static IndexedImage screen(int number) { return read_snapshot(folder_, screen_snapshot(kTriangleEdges, number)); }
  static bool matches(int number, const std::string& golden) {
    return matches_golden(screen(number), std::string(RASTERCLASS_GOLDEN_DIR) + "/polyfill/" + golden,
                          RASTERCLASS_EVIDENCE_DIR);
  }
  static std::string folder_;
  static ProgramResult result_;
};
std::string TriangleRun::folder_;
ProgramResult TriangleRun::result_;

TEST_F(TriangleRun, AsksForEveryCoordinateAndEchoesTheAnswers) {
  std::string expected = "Введите кол-во рёбер в фигуре\n3\n";
  const char* axes[] = {"x", "y", "x", "y"};
  for (int i = 0; i < 4 * kTriangleEdges; ++i) {
    expected += std::string("Введите координату ") + axes[i % 4] + " " + std::to_string(i / 4 + 1) + " ребра\n";
    expected += std::to_string(kTriangle[i + 1]) + "\n";
  }
  EXPECT_EQ(result_.out, expected);
}

TEST_F(TriangleRun, FillsTheTriangleInWhite) {
  const IndexedImage fill = screen(1);
  EXPECT_EQ(pixel(fill, 100, 100), kWhite);
  EXPECT_NE(pixel(fill, 99, 100), kWhite);
  EXPECT_NE(pixel(fill, 101, 100), kWhite);
  EXPECT_EQ(pixel(fill, 50, 250), kWhite);
  EXPECT_EQ(pixel(fill, 175, 250), kWhite);
  EXPECT_NE(pixel(fill, 176, 250), kWhite);
  EXPECT_TRUE(matches(1, "scanfill.png"));
}

TEST_F(TriangleRun, FillsTheEightSidedOutlineLineByLine) {
  const IndexedImage outline = screen(2);
  expect_filled_region(outline, 100, 250, kYellow, kRed);
  // the seed's run on row 250 reaches from x = 2 to x = 199
  EXPECT_NE(pixel(outline, 1, 250), kYellow);
  EXPECT_EQ(pixel(outline, 2, 250), kYellow);
  EXPECT_EQ(pixel(outline, 199, 250), kYellow);
  EXPECT_TRUE(matches(2, "linefill.png"));
}

TEST_F(TriangleRun, FillsTheWholeSquareFourConnected) {
  const IndexedImage square = screen(3);
  expect_filled_region(square, 110, 150, kBlue, kRed);
  EXPECT_EQ(count_colour(square, kBlue), 99 * 99);
  EXPECT_TRUE(matches(3, "fill4.png"));
}

TEST_F(TriangleRun, EndsInGraphicsWithExitCodeZero) {
  EXPECT_EQ(result_.exit_code, 0) << result_.err;
  const IndexedImage end = screen(4);
  EXPECT_EQ(end.width, 640);
  EXPECT_EQ(end.height, 480);
}

TEST(Run, NoEdgesAsksForNoCoordinatesAndFillsNothing) {
  const std::string folder = fresh_folder("polyfill-none");
  const ProgramResult result = run_program("polyfill", {"--headless", "--keys", dialogue({0}), "--snapshot-dir", folder});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "Введите кол-во рёбер в фигуре\n0\n");
  EXPECT_EQ(count_colour(read_snapshot(folder, screen_snapshot(0, 1)), kWhite), 0);
}

// A triangle far larger than the screen: its long edge crosses row y at
// x = 2y, and only the part on the screen is drawn.
TEST(Run, FillsTheVisiblePartOfAPolygonOffTheScreen) {
  const std::string folder = fresh_folder("polyfill-offscreen");
  const ProgramResult result = run_program(
      "polyfill",
      {"--headless", "--keys", dialogue({3, -1000, -500, 1000, 500, 1000, 500, -1000, 500, -1000, 500, -1000, -500}),
       "--snapshot-dir", folder});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const IndexedImage fill = read_snapshot(folder, screen_snapshot(3, 1));
  int expected = 0;
  for (int y = 0; y < fill.height; ++y) expected += std::min(2 * y, fill.width - 1) + 1;
  EXPECT_EQ(count_colour(fill, kWhite), expected);
}

TEST(Run, ANumberThatCannotBeReadStopsWithRuntimeError106) {
  const ProgramResult result = run_program("polyfill", {"--headless", "--keys", "3{Enter}1O0{Enter}"});
  EXPECT_EQ(result.exit_code, 106);
  EXPECT_THAT(result.err, ::testing::HasSubstr("Runtime error 106"));
}

}  // namespace
}  // namespace rc::test
