// Palette PNG files: what write_png and read_png keep and what they refuse,
// and how the golden comparison reports and evidences a difference.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

#include "image.h"
#include "support/golden.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Palette colours as tuples, which GoogleTest compares and prints.
std::vector<std::tuple<int, int, int>> colours(const IndexedImage& image) {
  std::vector<std::tuple<int, int, int>> result;
  for (const Rgb& colour : image.palette) result.emplace_back(colour.r, colour.g, colour.b);
  return result;
}

// A picture whose indices count up in reading order (modulo the palette),
// so a swapped, shifted or lost row or column shows; every palette colour
// is distinct.
IndexedImage make_image(int width, int height, int colour_count) {
  IndexedImage image{width, height, {}, {}};
  for (int i = 0; i < colour_count; ++i) {
    image.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(~i), static_cast<uint8_t>(i * 7)});
  }
  for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<uint8_t>(i % colour_count));
  return image;
}

// Reads a picture that the test expects to be readable.
IndexedImage load(const std::string& path) {
  IndexedImage image;
  std::string error;
  EXPECT_TRUE(read_png(path, &image, &error)) << error;
  return image;
}

// Writes a PNG with libpng's simplified encoder, independently of
// write_png. For a colour-mapped `format` the bytes are one index a pixel
// and the encoder picks the smallest bit depth the map allows.
void write_with_libpng(const std::string& path, int width, int height, png_uint_32 format,
                       const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& colour_map = {}) {
  constexpr int kChannels = 3;  // the colour maps here are RGB
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colour_map.size() / kChannels;
  constexpr int kNoConversion = 0;  // the bytes are indices, not 16-bit samples
  constexpr int kPackedRows = 0;    // rows follow each other without padding
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), kNoConversion, bytes.data(), kPackedRows,
                                      colour_map.empty() ? nullptr : colour_map.data()))
      << image.message;
}

// The bit depth a PNG file declares, read from the bytes of its header.
int declared_bit_depth(const std::string& path) {
  // Signature (8 bytes), then the header chunk's length, type, width and
  // height (4 bytes each) come before the bit depth.
  constexpr std::streamoff kBitDepthOffset = 24;
  std::ifstream file(path, std::ios::binary);
  file.seekg(kBitDepthOffset);
  return file.get();
}

// Gives each test a fresh directory of its own, and keeps a developer's
// request to update golden files from turning comparisons into rewrites.
class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("rasterclass-" + std::to_string(getpid()) + "-" + test->test_suite_name() +
                                        "-" + test->name());
    fs::create_directories(dir_);
    if (const char* value = std::getenv(test::kUpdateGoldenVariable)) saved_update_ = value;
    unsetenv(test::kUpdateGoldenVariable);
  }

  void TearDown() override {
    fs::remove_all(dir_);
    if (saved_update_) setenv(test::kUpdateGoldenVariable, saved_update_->c_str(), 1);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::optional<std::string> saved_update_;
};

TEST_F(PngTest, RoundTripKeepsIndicesAndPalette) {
  struct Case {
    int width, height, colour_count;
  };
  for (const Case& c : {Case{5, 3, 16}, Case{1, 1, 1}, Case{17, 2, 256}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                 std::to_string(c.colour_count) + " colours");
    const IndexedImage written = make_image(c.width, c.height, c.colour_count);
    std::string error;
    ASSERT_TRUE(write_png(path("round.png"), written, &error)) << error;
    const IndexedImage read = load(path("round.png"));
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    EXPECT_EQ(read.pixels, written.pixels);
    EXPECT_EQ(colours(read), colours(written));
  }
}

// Width 11 leaves a part-filled last byte in every row at each depth.
TEST_F(PngTest, LowBitDepthsReadAsOneBytePerPixel) {
  struct Case {
    int colour_count, bit_depth;
  };
  for (const Case& c : {Case{2, 1}, Case{4, 2}, Case{16, 4}}) {
    SCOPED_TRACE(std::to_string(c.bit_depth) + " bits a pixel");
    const IndexedImage image = make_image(11, 3, c.colour_count);
    std::vector<uint8_t> colour_map;
    for (const Rgb& colour : image.palette) colour_map.insert(colour_map.end(), {colour.r, colour.g, colour.b});
    write_with_libpng(path("low.png"), image.width, image.height, PNG_FORMAT_RGB_COLORMAP, image.pixels, colour_map);
    ASSERT_EQ(declared_bit_depth(path("low.png")), c.bit_depth);

    const IndexedImage read = load(path("low.png"));
    EXPECT_EQ(read.width, image.width);
    EXPECT_EQ(read.height, image.height);
    EXPECT_EQ(read.pixels, image.pixels);
    EXPECT_EQ(colours(read), colours(image));
  }
}

TEST_F(PngTest, ReadFailsWithReason) {
  const IndexedImage image = make_image(5, 3, 16);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // leaves the file to read at the path
    const char* reason;
  };
  const Case cases[] = {
      {"missing file", [](const std::string&) {}, "No such file or directory"},
      {"text file", [](const std::string& p) { std::ofstream(p) << "not a picture at all\n"; }, "not a PNG file"},
      {"RGB PNG",
       [&](const std::string& p) {
         write_with_libpng(p, 1, 1, PNG_FORMAT_RGB, {1, 2, 3});
       },
       "not a palette-indexed PNG (colour type 2, RGB)"},
      {"truncated PNG",
       [&](const std::string& p) {
         constexpr int kKeptBytes = 60;  // past the header, into the palette
         ASSERT_TRUE(write_png(p, image));
         fs::resize_file(p, kKeptBytes);
       },
       "the file ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(std::string(c.name) + ".png");
    c.make(file);
    IndexedImage read;
    std::string error;
    EXPECT_FALSE(read_png(file, &read, &error));
    EXPECT_THAT(error, HasSubstr("cannot read " + file + ": "));
    EXPECT_THAT(error, HasSubstr(c.reason));
  }
}

TEST_F(PngTest, WriteFailsWithReasonAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::function<void(IndexedImage*)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"missing directory", [](IndexedImage*) {}, "No such file or directory"},
      {"pixel short", [](IndexedImage* image) { image->pixels.pop_back(); }, "holds 14 indices, but 5x3 needs 15"},
      {"index beyond palette", [](IndexedImage* image) { image->pixels[7] = 16; },
       "pixel (2, 1) has index 16, beyond the 16-colour palette"},
      {"palette too large", [](IndexedImage* image) { image->palette.resize(257); }, "palette has 257 colours"},
      {"no palette", [](IndexedImage* image) { image->palette.clear(); }, "palette has 0 colours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedImage image = make_image(5, 3, 16);
    c.spoil(&image);
    const bool into_missing_directory = std::string(c.name) == "missing directory";
    const std::string file = into_missing_directory ? path("no/such/dir/out.png") : path("out.png");
    std::string error;
    EXPECT_FALSE(write_png(file, image, &error));
    EXPECT_THAT(error, HasSubstr("cannot write " + file + ": "));
    EXPECT_THAT(error, HasSubstr(c.reason));
    EXPECT_FALSE(fs::exists(file));
  }
}

// A golden file and an evidence directory in the test's own directory.
class GoldenTest : public PngTest {
 protected:
  void SetUp() override {
    PngTest::SetUp();
    golden_ = path("golden/picture.png");
    evidence_ = path("evidence");
    fs::create_directories(path("golden"));
    ASSERT_TRUE(write_png(golden_, expected_));
  }

  std::string evidence(const char* suffix) const { return evidence_ + "/picture" + suffix; }

  const IndexedImage expected_ = make_image(5, 3, 16);
  std::string golden_;
  std::string evidence_;
};

TEST_F(GoldenTest, EqualIndicesMatchWhateverThePaletteAndClearOldEvidence) {
  IndexedImage actual = expected_;
  for (Rgb& colour : actual.palette) colour = {colour.b, colour.r, colour.g};
  fs::create_directories(evidence_);
  std::ofstream(evidence(".diff.png")) << "left by an earlier failure";

  EXPECT_TRUE(test::matches_golden(actual, golden_, evidence_));
  EXPECT_TRUE(fs::is_empty(evidence_));
}

TEST_F(GoldenTest, DifferingPixelsAreCountedTheFirstNamedAndEvidenced) {
  IndexedImage actual = expected_;
  constexpr int kWidth = 5;
  // (1, 2) comes later in reading order than (3, 1), though first by column.
  actual.pixels[2 * kWidth + 1] = 0;  // expected 11
  actual.pixels[1 * kWidth + 3] = 2;  // expected 8

  const auto result = test::matches_golden(actual, golden_, evidence_);
  EXPECT_FALSE(result);
  EXPECT_THAT(result.message(), HasSubstr("2 of 15 pixels differ; first at (x=3, y=1): actual index 2, expected index 8"));

  EXPECT_EQ(load(evidence(".actual.png")).pixels, actual.pixels);
  EXPECT_EQ(load(evidence(".expected.png")).pixels, expected_.pixels);
  const IndexedImage diff = load(evidence(".diff.png"));
  ASSERT_EQ(diff.pixels.size(), expected_.pixels.size());
  for (int y = 0; y < diff.height; ++y) {
    for (int x = 0; x < diff.width; ++x) {
      SCOPED_TRACE("(" + std::to_string(x) + ", " + std::to_string(y) + ")");
      const Rgb colour = diff.palette[diff.pixels[y * diff.width + x]];
      const bool differs = (x == 3 && y == 1) || (x == 1 && y == 2);
      const bool red = colour.r > colour.g && colour.r > colour.b;
      const bool grey = colour.r == colour.g && colour.g == colour.b;
      EXPECT_EQ(red, differs);
      EXPECT_EQ(grey, !differs);
    }
  }
}

TEST_F(GoldenTest, SizeMismatchNamesBothSizes) {
  const auto result = test::matches_golden(make_image(4, 3, 16), golden_, evidence_);
  EXPECT_FALSE(result);
  EXPECT_THAT(result.message(), HasSubstr("actual picture is 4x3, golden picture is 5x3"));
  EXPECT_TRUE(fs::exists(evidence(".actual.png")));
  EXPECT_TRUE(fs::exists(evidence(".expected.png")));
}

TEST_F(GoldenTest, MissingGoldenSaysHowToCreateItAndKeepsTheActualPicture) {
  fs::remove(golden_);
  const auto result = test::matches_golden(expected_, golden_, evidence_);
  EXPECT_FALSE(result);
  EXPECT_THAT(result.message(), HasSubstr("does not exist"));
  EXPECT_THAT(result.message(), HasSubstr("RASTERCLASS_UPDATE_GOLDEN=1"));
  EXPECT_EQ(load(evidence(".actual.png")).pixels, expected_.pixels);
}

TEST_F(GoldenTest, UpdateRequestRewritesTheGolden) {
  const IndexedImage actual = make_image(4, 2, 3);
  const std::string new_golden = path("new/dir/picture.png");
  setenv(test::kUpdateGoldenVariable, "1", 1);
  EXPECT_TRUE(test::matches_golden(actual, golden_, evidence_));
  EXPECT_TRUE(test::matches_golden(actual, new_golden, evidence_));
  unsetenv(test::kUpdateGoldenVariable);

  for (const std::string& file : {golden_, new_golden}) {
    EXPECT_TRUE(test::matches_golden(actual, file, evidence_)) << file;
  }
}

}  // namespace
}  // namespace rc
