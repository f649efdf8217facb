// rasterfill end to end: the real program, run headless with a key script,
// checked through its call trace and its snapshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "image.h"
#include "options.h"
#include "support/golden.h"
#include "support/programs.h"

namespace rc::test {
namespace {

using ::testing::HasSubstr;

constexpr int kRed = 4, kYellow = 14, kWhite = 15, kLightGrey = 7;

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

IndexedImage read_snapshot(const std::string& path) {
  IndexedImage image;
  std::string error;
  EXPECT_TRUE(read_png(path, &image, &error)) << error;
  return image;
}

int pixel(const IndexedImage& image, int x, int y) { return image.pixels[y * image.width + x]; }

// One headless run of the first screen, shared by the tests that read it.
class FirstScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fresh_folder("rasterfill-screen1");
    result_ = run_program("rasterfill", {"--headless", "--keys", "x", "--snapshot-dir", folder_ + "/snap", "--trace",
                                         folder_ + "/trace.txt"});
  }
  static std::string folder_;
  static ProgramResult result_;
};
std::string FirstScreen::folder_;
ProgramResult FirstScreen::result_;

// The fill lines of each half, by row, from the trace: "line BeginX y EndX y"
// after "setcolor 4" belongs to the red half, after "setcolor 14" to the yellow.
struct Fill {
  std::map<int, std::pair<int, int>> red, yellow;
};

Fill fill_lines(const std::vector<std::string>& trace) {
  Fill fill;
  std::map<int, std::pair<int, int>>* half = nullptr;
  for (const auto& entry : trace) {
    std::istringstream words(entry);
    long ms;
    std::string name;
    words >> ms >> name;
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

TEST_F(FirstScreen, EndsNormallyAfterOneKey) {
  EXPECT_EQ(result_.exit_code, 0) << result_.err;
  EXPECT_THAT(result_.out, HasSubstr("Нажмите клавишу"));
}

TEST_F(FirstScreen, FillsTheRowsOfBothHalves) {
  const Fill fill = fill_lines(read_lines(folder_ + "/trace.txt"));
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

TEST_F(FirstScreen, WaitsTenMillisecondsAfterEveryLine) {
  const auto trace = read_lines(folder_ + "/trace.txt");
  int delays = 0;
  for (const auto& entry : trace) delays += entry.find(" delay 10") != std::string::npos;
  EXPECT_EQ(delays, 375);
  EXPECT_THAT(trace, ::testing::Contains("3750 getch -> 120"));
}

TEST_F(FirstScreen, LeavesTheBottomRowsToTheOutline) {
  const IndexedImage screen = read_snapshot(folder_ + "/snap/001.png");
  ASSERT_EQ(screen.width, 640);
  ASSERT_EQ(screen.height, 480);
  // the yellow half's last row is 299; on row 300 only the white outline remains
  EXPECT_EQ(pixel(screen, 287, 299), kYellow);
  for (int x = 0; x < screen.width; ++x) EXPECT_NE(pixel(screen, x, 300), kYellow) << "x " << x;
  EXPECT_EQ(pixel(screen, 290, 300), kWhite);
  // on row 275, the red half's bottom, the red has stopped at row 274
  for (int x = 0; x < screen.width; ++x) EXPECT_NE(pixel(screen, x, 275), kRed) << "x " << x;
}

TEST_F(FirstScreen, ShowsThePromptOnTheSecondTextRow) {
  const IndexedImage screen = read_snapshot(folder_ + "/snap/001.png");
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

TEST_F(FirstScreen, MatchesTheGoldenPicture) {
  EXPECT_TRUE(matches_golden(read_snapshot(folder_ + "/snap/001.png"),
                             std::string(RASTERCLASS_GOLDEN_DIR) + "/rasterfill/screen1.png",
                             RASTERCLASS_EVIDENCE_DIR));
}

TEST_F(FirstScreen, EndsOnTheTextScreen) {
  const IndexedImage end = read_snapshot(folder_ + "/snap/002.png");
  EXPECT_EQ(end.width, 640);
  EXPECT_EQ(end.height, 400);
}

// Without a display the start-up fails: the message, a key, exit status 1.
TEST(RasterfillStart, ReportsMissingGraphicsAndHaltsAfterAKey) {
  const ProgramResult result = run_program("rasterfill", {"--backend", "terminal"}, "x");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "Graphics error: Graphics hardware not detected\nPress any key to halt:");
}

TEST(RasterfillStart, TakesKeysFromStandardInputWhenHeadless) {
  const ProgramResult result = run_program("rasterfill", {"--headless"}, "\n");
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST(RasterfillStart, EndsWithItsOwnCodeWhenNoKeyIsLeft) {
  const std::string folder = fresh_folder("rasterfill-nokeys");
  const ProgramResult result = run_program("rasterfill", {"--headless", "--keys", "", "--snapshot-dir", folder});
  EXPECT_EQ(result.exit_code, kExitNoKeysLeft);
  EXPECT_THAT(result.err, HasSubstr("no key is left"));
  // the picture at the key wait, then the last one at the end
  EXPECT_TRUE(std::filesystem::exists(folder + "/002.png"));
}

TEST(RasterfillStart, RefusesAnUnknownKeyNameBeforeStarting) {
  const std::string folder = fresh_folder("rasterfill-badkeys");
  const ProgramResult result = run_program("rasterfill", {"--headless", "--keys", "ab{Foo}", "--snapshot-dir", folder});
  EXPECT_EQ(result.exit_code, kExitUsage);
  EXPECT_THAT(result.err, HasSubstr("unknown key name {Foo}"));
  EXPECT_THAT(result.err, HasSubstr("column 3"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/001.png"));
}

TEST(RasterfillStart, StopsAtTheTimeLimit) {
  const ProgramResult result = run_program("rasterfill", {"--headless", "--keys", "x", "--time-limit", "1000"});
  EXPECT_EQ(result.exit_code, kExitTimeLimit);
  EXPECT_THAT(result.err, HasSubstr("time limit"));
}

}  // namespace
}  // namespace rc::test
