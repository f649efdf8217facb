// rasterfill end to end: the real program, run headless with a key script,
// checked through its call trace and its snapshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "image.h"
#include "options.h"
#include "support/golden.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::HasSubstr;

constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kMagenta = 5, kLightGrey = 7, kLightBlue = 9,
              kYellow = 14, kWhite = 15;

// One headless run of all three screens, shared by the tests that read it:
// a snapshot at each screen's key wait, 001 to 003, and 004 at the end.
class WholeRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fresh_folder("rasterfill-run");
    result_ = run_program("rasterfill", {"--headless", "--keys", "xxx", "--snapshot-dir", folder_ + "/snap", "--trace",
                                         folder_ + "/trace.txt"});
    trace_ = trace_lines(folder_ + "/trace.txt");
  }
  static IndexedImage screen(int number) { return read_snapshot(folder_ + "/snap", number); }
  // The trace's lines from the first one that starts with `from` (after its
  // time) up to the next key wait.
  static std::vector<std::string> trace_from(const std::string& from) {
    std::vector<std::string> part;
    bool inside = false;
    for (const auto& entry : trace_) {
      const std::string call = entry.substr(entry.find(' ') + 1);
      if (!inside && call.starts_with(from)) inside = true;
      if (inside && call.starts_with("getch")) break;
      if (inside) part.push_back(call);
    }
    return part;
  }
  static std::string folder_;
  static ProgramResult result_;
  static std::vector<std::string> trace_;
};
std::string WholeRun::folder_;
ProgramResult WholeRun::result_;
std::vector<std::string> WholeRun::trace_;

// The fill lines of each half, by row, from the trace: "line BeginX y EndX y"
// after "setcolor 4" belongs to the red half, after "setcolor 14" to the yellow.
struct Fill {
  std::map<int, std::pair<int, int>> red, yellow;
};

Fill fill_lines(const std::vector<std::string>& calls) {
  Fill fill;
  std::map<int, std::pair<int, int>>* half = nullptr;
  for (const auto& entry : calls) {
    std::istringstream words(entry);
    std::string name;
    words >> name;
    if (name == "setcolor") {
      int colour;
      words >> colour;
      half = colour == kRed ? &fill.red : colour == kYellow ? &fill.yellow : nullptr;
    } else if (name == "line" && half) {
      int x1, y1, x2, y2;
      words >> x1 >> y1 >> x2 >> y2;
      EXPECT_EQ(y1, y2) << entry;
      (*half)[y1] = {x1, x2};
    }
  }
  return fill;
}

TEST_F(WholeRun, EndsNormallyAfterThreeKeys) {
  EXPECT_EQ(result_.exit_code, 0) << result_.err;
  // the second and third prompts follow the first on its row
  EXPECT_EQ(result_.out, "\nНажмите клавишуНажмите клавишуНажмите клавишу");
  const std::vector<std::string> waits = {"3750 getch -> 120", "8552 getch -> 120", "8552 getch -> 120"};
  std::vector<std::string> seen;
  for (const auto& entry : trace_)
    if (entry.find(" getch ") != std::string::npos) seen.push_back(entry);
  EXPECT_EQ(seen, waits) << "the triangle takes 3.75 s, the squares 2 x 2.401 s, the figure no time";
}

TEST_F(WholeRun, TriangleFillsTheRowsOfBothHalves) {
  const Fill fill = fill_lines(trace_from("outtextxy"));
  ASSERT_EQ(fill.red.size(), 175u);
  ASSERT_EQ(fill.yellow.size(), 200u);
  // the bottom row of each half is left to the outline
  EXPECT_EQ(fill.red.begin()->first, 100);
  EXPECT_EQ(fill.red.rbegin()->first, 274);
  EXPECT_EQ(fill.yellow.begin()->first, 100);
  EXPECT_EQ(fill.yellow.rbegin()->first, 299);

  struct Row {
    bool red;
    int y, begin_x, end_x;
  };
  // rows as the integer interpolation gives them, quotients truncated toward zero
  const Row rows[] = {
      {true, 100, 250, 250}, {true, 101, 250, 249}, {true, 200, 205, 117},   {true, 250, 182, 50},
      {true, 260, 177, 98},  {false, 150, 260, 228}, {false, 275, 285, 170}, {false, 299, 289, 285},
  };
  for (const Row& row : rows) {
    const auto& half = row.red ? fill.red : fill.yellow;
    EXPECT_EQ(half.at(row.y), std::make_pair(row.begin_x, row.end_x)) << (row.red ? "red" : "yellow") << " row " << row.y;
  }
}

TEST_F(WholeRun, TriangleWaitsTenMillisecondsAfterEveryLine) {
  int delays = 0;
  for (const auto& call : trace_from("outtextxy")) delays += call == "delay 10";
  EXPECT_EQ(delays, 375);
}

TEST_F(WholeRun, TriangleLeavesTheBottomRowsToTheOutline) {
  const IndexedImage screen = WholeRun::screen(1);
  ASSERT_EQ(screen.width, 640);
  ASSERT_EQ(screen.height, 480);
  // the yellow half's last row is 299; on row 300 only the white outline remains
  EXPECT_EQ(pixel(screen, 287, 299), kYellow);
  for (int x = 0; x < screen.width; ++x) EXPECT_NE(pixel(screen, x, 300), kYellow) << "x " << x;
  EXPECT_EQ(pixel(screen, 290, 300), kWhite);
  // on row 275, the red half's bottom, the red has stopped at row 274
  for (int x = 0; x < screen.width; ++x) EXPECT_NE(pixel(screen, x, 275), kRed) << "x " << x;
}

TEST_F(WholeRun, TriangleScreenShowsThePromptOnTheSecondTextRow) {
  const IndexedImage screen = WholeRun::screen(1);
  const int kCell = 16, kPromptChars = 15;
  // light grey console glyphs only in the cells of "Нажмите клавишу", row 1
  int grey_inside = 0;
  for (int y = 0; y < 3 * kCell; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (pixel(screen, x, y) != kLightGrey) continue;
      const bool inside = y >= kCell && y < 2 * kCell && x < kPromptChars * 8;
      EXPECT_TRUE(inside) << "console pixel at (" << x << ", " << y << ")";
      grey_inside += inside;
    }
  }
  EXPECT_GT(grey_inside, 100);
}

TEST_F(WholeRun, TriangleScreenMatchesTheGoldenPicture) {
  EXPECT_TRUE(matches_golden(screen(1),
                             std::string(RASTERCLASS_GOLDEN_DIR) + "/rasterfill/screen1.png",
                             RASTERCLASS_EVIDENCE_DIR));
}

// The squares' interiors, 49 x 49 each inside the yellow outlines.
struct Square {
  int left, top, right, bottom;
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Square kLink8Square{201, 121, 249, 169}, kLink4Square{401, 121, 449, 169};

TEST_F(WholeRun, SquaresAreWhollyLightBlueAndNothingElseIs) {
  const IndexedImage squares = screen(2);
  for (int y = 0; y < squares.height; ++y) {
    for (int x = 0; x < squares.width; ++x) {
      const bool inside = kLink4Square.contains(x, y) || kLink8Square.contains(x, y);
      ASSERT_EQ(pixel(squares, x, y) == kLightBlue, inside) << "at (" << x << ", " << y << ")";
    }
  }
  // the labels above the squares are still there, 8 pixels high
  const int kLabelHeight = 8;
  for (int left : {200, 400}) {
    int yellow = 0;
    for (int y = 100; y < 100 + kLabelHeight; ++y)
      for (int x = left; x < left + 11 * kLabelHeight; ++x) yellow += pixel(squares, x, y) == kYellow;
    EXPECT_GT(yellow, 100) << "label at x " << left;
  }
}

// The pixels a seed fill painted, in order, from the trace's putpixel calls.
std::vector<std::pair<int, int>> painted(const std::vector<std::string>& calls) {
  std::vector<std::pair<int, int>> pixels;
  for (const auto& call : calls) {
    std::istringstream words(call);
    std::string name;
    int x, y, colour;
    if (words >> name >> x >> y >> colour && name == "putpixel") {
      EXPECT_EQ(colour, kLightBlue) << call;
      pixels.emplace_back(x, y);
    }
  }
  return pixels;
}

// Left first: Link4 runs row 150 leftwards to the outline, climbs to row
// 149 and runs it back rightwards; Link8 runs row 130 leftwards first.
TEST_F(WholeRun, SeedFillsPaintInTheOrderOfTheirRecursion) {
  const auto link4 = painted(trace_from("rectangle 400 120 450 170"));
  std::vector<std::pair<int, int>> serpentine;
  for (int x = 420; x >= 401; --x) serpentine.emplace_back(x, 150);
  for (int x = 401; x <= 449; ++x) serpentine.emplace_back(x, 149);
  ASSERT_GE(link4.size(), serpentine.size());
  EXPECT_EQ(std::vector(link4.begin(), link4.begin() + serpentine.size()), serpentine);

  auto link8 = painted(trace_from("rectangle 200 120 250 170"));
  std::vector<std::pair<int, int>> leftwards;
  for (int x = 230; x >= 201; --x) leftwards.emplace_back(x, 130);
  ASSERT_GE(link8.size(), leftwards.size());
  EXPECT_EQ(std::vector(link8.begin(), link8.begin() + leftwards.size()), leftwards);

  // each pixel once, each followed by its millisecond
  const int kSquarePixels = 49 * 49;
  const auto calls = trace_from("cleardevice");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "delay 1"), 2 * kSquarePixels);
  EXPECT_EQ(painted(calls).size(), 2u * kSquarePixels);
}

TEST_F(WholeRun, SquaresScreenMatchesTheGoldenPicture) {
  EXPECT_TRUE(matches_golden(screen(2), std::string(RASTERCLASS_GOLDEN_DIR) + "/rasterfill/screen2.png",
                             RASTERCLASS_EVIDENCE_DIR));
}

TEST_F(WholeRun, FigureRegionsHaveTheirColours) {
  const IndexedImage figure = screen(3);
  struct Spot {
    const char* what;
    int x, y, colour;
  };
  const Spot spots[] = {
      {"body", 330, 300, kBlue},        {"eye", 230, 190, kRed},          {"outside", 10, 10, kMagenta},
      {"notch under arc 3", 430, 200, kMagenta}, {"title's place", 60, 403, kMagenta}, {"frame", 3, 240, kYellow},
      {"outside the frame", 1, 240, kBlack},
  };
  for (const Spot& spot : spots) EXPECT_EQ(pixel(figure, spot.x, spot.y), spot.colour) << spot.what;
  // the green title stopped no scan and is painted over
  EXPECT_EQ(count_colour(figure, kGreen), 0);
}

// One-pixel runs are not filled, so a few black pixels may stay where the
// arcs meet at (130, 190), (330, 190) and (530, 190); here they are down the
// thin tip below the last, where arcs 3 and 4 both run nearly upright.
// Nothing else inside the frame is left black but the cells of the prompt.
TEST_F(WholeRun, FigureLeavesOnlyAFewBlackPixelsWhereTheArcsMeet) {
  const IndexedImage figure = screen(3);
  const Square kInsideFrame{4, 4, 635, 475}, kPromptCells{30 * 8, 16, 45 * 8 - 1, 31};
  const int meeting_x[] = {130, 330, 530};
  const int kMeetingY = 190, kNear = 25, kFew = 16;
  int black = 0;
  for (int y = kInsideFrame.top; y <= kInsideFrame.bottom; ++y) {
    for (int x = kInsideFrame.left; x <= kInsideFrame.right; ++x) {
      if (pixel(figure, x, y) != kBlack || kPromptCells.contains(x, y)) continue;
      ++black;
      const bool near = std::any_of(std::begin(meeting_x), std::end(meeting_x), [&](int mx) {
        return std::abs(x - mx) <= kNear && std::abs(y - kMeetingY) <= kNear;
      });
      EXPECT_TRUE(near) << "black pixel at (" << x << ", " << y << ")";
    }
  }
  EXPECT_GT(black, 0);
  EXPECT_LE(black, kFew);
}

TEST_F(WholeRun, FigureScreenMatchesTheGoldenPicture) {
  EXPECT_TRUE(matches_golden(screen(3), std::string(RASTERCLASS_GOLDEN_DIR) + "/rasterfill/screen3.png",
                             RASTERCLASS_EVIDENCE_DIR));
}

TEST_F(WholeRun, EndsOnTheTextScreen) {
  const IndexedImage end = screen(4);
  EXPECT_EQ(end.width, 640);
  EXPECT_EQ(end.height, 400);
}

TEST(Start, TakesKeysFromStandardInputWhenHeadless) {
  const ProgramResult result = run_program("rasterfill", {"--headless"}, "\n\n\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST(Start, EndsWithItsOwnCodeWhenNoKeyIsLeft) {
  const std::string folder = fresh_folder("rasterfill-nokeys");
  const ProgramResult result = run_program("rasterfill", {"--headless", "--keys", "", "--snapshot-dir", folder});
  EXPECT_EQ(result.exit_code, kExitNoKeysLeft);
  EXPECT_THAT(result.err, HasSubstr("no key is left"));
  // the picture at the key wait, then the last one at the end
  EXPECT_TRUE(std::filesystem::exists(folder + "/002.png"));
}

TEST(Start, RefusesAnUnknownKeyNameBeforeStarting) {
  const std::string folder = fresh_folder("rasterfill-badkeys");
  const ProgramResult result = run_program("rasterfill", {"--headless", "--keys", "ab{Foo}", "--snapshot-dir", folder});
  EXPECT_EQ(result.exit_code, kExitUsage);
  EXPECT_THAT(result.err, HasSubstr("unknown key name {Foo}"));
  EXPECT_THAT(result.err, HasSubstr("column 3"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/001.png"));
}

TEST(Start, StopsAtTheTimeLimit) {
  const ProgramResult result = run_program("rasterfill", {"--headless", "--keys", "x", "--time-limit", "1000"});
  EXPECT_EQ(result.exit_code, kExitTimeLimit);
  EXPECT_THAT(result.err, HasSubstr("time limit"));
}

}  // namespace
}  // namespace rc::test
