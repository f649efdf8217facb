// polyfile end to end: the real program, run headless in a folder of the
// test's own that holds the polygon file, checked through its snapshots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "image.h"
#include "support/case_names.h"
#include "support/golden.h"
#include "support/pictures.h"
#include "support/programs.h"

namespace rc::test {
namespace {

constexpr int kGreen = 2, kRed = 4, kMagenta = 5, kLightCyan = 11, kYellow = 14;

const std::string kShippedFile = std::string(RASTERCLASS_SOURCE_DIR) + "/polyfile/text.txt";

// The course's triangle as the file holds it, one number a line, without
// the twenty zeros of the five unused edges.
const char* const kTriangleNumbers[] = {"100", "100", "200", "300", "200", "300", "50", "250", "50", "250", "100", "100"};

std::string lines(const std::string& line_end = "\n") {
  std::string text;
  for (const char* number : kTriangleNumbers) text += number + line_end;
  return text;
}

std::string zero_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "0\n";
  return text;
}

struct PolyfileRun {
  ProgramResult result;
  IndexedImage screen;  // at the key wait
};

// Runs polyfile in a fresh folder holding text.txt with `content` (none
// when `content` is null), with these arguments before the usual ones.
PolyfileRun run_polyfile(const std::string& name, const char* content, std::vector<std::string> args = {}) {
  const std::string folder = fresh_folder("polyfile-" + name);
  if (content) std::ofstream(folder + "/text.txt", std::ios::binary) << content;
  args.insert(args.end(), {"--headless", "--keys", "x", "--snapshot-dir", folder + "/snap"});
  PolyfileRun run{run_program("polyfile", args, "", folder), {}};
  if (std::filesystem::exists(folder + "/snap/001.png")) run.screen = read_snapshot(folder + "/snap", 1);
  return run;
}

class ShippedFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(kShippedFile, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run_ = run_polyfile("shipped", content.c_str());
  }
  static PolyfileRun run_;
};
PolyfileRun ShippedFile::run_;

TEST_F(ShippedFile, FillsTheTriangleInLightCyan) {
  ASSERT_EQ(run_.result.exit_code, 0) << run_.result.err;
  const IndexedImage& screen = run_.screen;
  EXPECT_EQ(pixel(screen, 100, 100), kLightCyan);
  EXPECT_NE(pixel(screen, 101, 100), kLightCyan);
  EXPECT_EQ(pixel(screen, 50, 250), kLightCyan);
  EXPECT_EQ(pixel(screen, 175, 250), kLightCyan);
  EXPECT_NE(pixel(screen, 176, 250), kLightCyan);
  EXPECT_EQ(pixel(screen, 200, 300), kLightCyan);
  EXPECT_NE(pixel(screen, 200, 301), kLightCyan);
}

TEST_F(ShippedFile, FillsBothFiguresUpToTheirOutlines) {
  expect_filled_region(run_.screen, 340, 150, kYellow, kRed);
  expect_filled_region(run_.screen, 515, 110, kGreen, kRed);
}

TEST_F(ShippedFile, WritesTheThreeCaptionsInMagenta) {
  const int kCaptionTop = 50, kGlyph = 8;
  for (int left : {90, 270, 480}) {
    int magenta = 0;
    for (int y = kCaptionTop; y < kCaptionTop + kGlyph; ++y)
      for (int x = left; x < left + 3 * kGlyph; ++x) magenta += pixel(run_.screen, x, y) == kMagenta;
    EXPECT_GT(magenta, 10) << "caption at x " << left;
  }
}

TEST_F(ShippedFile, MatchesTheGoldenPicture) {
  EXPECT_TRUE(matches_golden(run_.screen, std::string(RASTERCLASS_GOLDEN_DIR) + "/polyfile/screen.png",
                             RASTERCLASS_EVIDENCE_DIR));
}

// Files that the reader must take for the same triangle: one number is read
// from each line, whatever else the line holds.
struct SameTriangleCase {
  const char* name;
  std::string content;
};
void PrintTo(const SameTriangleCase& c, std::ostream* out) { *out << c.name; }

const SameTriangleCase kSameTriangleCases[] = {
    {"TwelveLinesOnly", lines()},
    {"CrLfLineEnds", lines("\r\n")},
    {"TrailingWords", lines(" is a coordinate\n")},
    {"BlankLinesBeforeNumbers", "\n\n" + lines("\n\n   \n")},
    {"SeveralNumbersOnTheFirstLine", "100 999 999 999\n" + lines().substr(lines().find('\n') + 1)},
    {"NumbersAfterTheThirtySecond", lines() + zero_lines(20) + "777\n888\n"},
    {"NoLineEndAtTheEnd", lines().substr(0, lines().size() - 1)},
};

class SameTriangle : public ShippedFile, public ::testing::WithParamInterface<SameTriangleCase> {};

TEST_P(SameTriangle, DrawsTheSamePicture) {
  const PolyfileRun run = run_polyfile(GetParam().name, GetParam().content.c_str());
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(run.screen.pixels, run_.screen.pixels);
}

INSTANTIATE_TEST_SUITE_P(Files, SameTriangle, ::testing::ValuesIn(kSameTriangleCases), CaseName{});

// The file name on the command line replaces text.txt.
TEST_F(ShippedFile, ReadsTheFileThatTheCommandLineNames) {
  const PolyfileRun run = run_polyfile("argument", nullptr, {kShippedFile});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(run.screen.pixels, run_.screen.pixels);
}

// A character 26 ends the file: the numbers after it read as 0, so only
// the first two edges remain, as in a file that stops there.
TEST(Run, CharacterTwentySixEndsTheFile) {
  std::string two_edges;
  for (int i = 0; i < 8; ++i) two_edges += std::string(kTriangleNumbers[i]) + "\n";
  const PolyfileRun cut = run_polyfile("ctrl-z", (two_edges + "\x1A" + "50\n250\n100\n100\n").c_str());
  const PolyfileRun shorter = run_polyfile("two-edges", two_edges.c_str());
  ASSERT_EQ(cut.result.exit_code, 0) << cut.result.err;
  EXPECT_EQ(cut.screen.pixels, shorter.screen.pixels);
  EXPECT_GT(count_colour(cut.screen, kLightCyan), 0);
}

// An empty file is eight edges at (0, 0): nothing to fill, and the seed
// fills run as usual.
TEST(Run, EmptyFileFillsNoPolygon) {
  const PolyfileRun run = run_polyfile("empty", "");
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(count_colour(run.screen, kLightCyan), 0);
  EXPECT_GT(count_colour(run.screen, kYellow), 0);
  EXPECT_GT(count_colour(run.screen, kGreen), 0);
}

// The file is read whole before anything is filled, so a failure leaves
// the captions alone on the screen.
struct FailureCase {
  const char* name;
  const char* content;
  int exit_code;
  const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailureCases[] = {
    {"MissingFile", nullptr, 2, "Runtime error 2"},
    {"BadNumber", "100\n100\n2OO\n", 106, "Runtime error 106"},
    {"TwoNumbersJoinedByAComma", "100,100\n", 106, "Runtime error 106"},
};

class FileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FileFailure, StopsWithTheRuntimeErrorBeforeFilling) {
  const FailureCase& c = GetParam();
  const PolyfileRun run = run_polyfile(c.name, c.content);
  EXPECT_EQ(run.result.exit_code, c.exit_code);
  EXPECT_THAT(run.result.err, ::testing::HasSubstr(c.message));
  // the picture at the end: the captions, and no fill of any of the three
  EXPECT_GT(count_colour(run.screen, kMagenta), 0);
  for (int fill : {kLightCyan, kYellow, kGreen}) EXPECT_EQ(count_colour(run.screen, fill), 0) << "colour " << fill;
}

INSTANTIATE_TEST_SUITE_P(Files, FileFailure, ::testing::ValuesIn(kFailureCases), CaseName{});

// A folder where the file should be opens like a file but has nothing to
// read; read as an empty file it would fill nothing and end as if all were
// well. It is runtime error 5, and the message says why.
TEST(Folder, InPlaceOfTheFileIsRuntimeError5) {
  const std::string folder = fresh_folder("polyfile-folder");
  std::filesystem::create_directory(folder + "/text.txt");
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{folder}}) {
    std::vector<std::string> run_args = args;
    run_args.insert(run_args.end(), {"--headless", "--keys", "x"});
    const ProgramResult result = run_program("polyfile", run_args, "", folder);
    EXPECT_EQ(result.exit_code, 5) << (args.empty() ? "text.txt" : folder);
    EXPECT_THAT(result.err, ::testing::HasSubstr("is a folder, not a file"));
  }
}

}  // namespace
}  // namespace rc::test
