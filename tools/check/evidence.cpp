#include "evidence.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace rc {
namespace {

namespace fs = std::filesystem;

// The diff picture shows the expected picture in this many greys, from
// black up to kDimBrightest: dark enough that the marker colour stands out,
// light enough that the shapes around a difference can still be made out.
constexpr int kDimLevels = 16;
constexpr int kDimBrightest = 96;
constexpr int kMaxChannel = 255;
constexpr Rgb kMarker = {255, 0, 0};
// The marker follows the greys in the diff palette.
constexpr uint8_t kMarkerIndex = kDimLevels;

// Brightness of a colour, 0 to kMaxChannel, by the ITU-R BT.601 luma
// weights in thousandths.
int luma(const Rgb& colour) {
  constexpr int kRed = 299, kGreen = 587, kBlue = 114, kWhole = 1000;
  return (kRed * colour.r + kGreen * colour.g + kBlue * colour.b) / kWhole;
}

}  // namespace

PixelDifference compare_pixels(const IndexedImage& actual, const IndexedImage& expected) {
  PixelDifference difference;
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    if (actual.pixels[i] != expected.pixels[i] && difference.differing++ == 0) difference.first = i;
  }
  return difference;
}

IndexedImage make_diff(const IndexedImage& actual, const IndexedImage& expected) {
  IndexedImage diff{expected.width, expected.height, {}, {}};
  for (int level = 0; level < kDimLevels; ++level) {
    const auto grey = static_cast<uint8_t>(level * kDimBrightest / (kDimLevels - 1));
    diff.palette.push_back({grey, grey, grey});
  }
  diff.palette.push_back(kMarker);
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    const int level = luma(expected.palette[expected.pixels[i]]) * (kDimLevels - 1) / kMaxChannel;
    diff.pixels.push_back(actual.pixels[i] == expected.pixels[i] ? static_cast<uint8_t>(level) : kMarkerIndex);
  }
  return diff;
}

std::vector<std::string> write_evidence(const std::string& stem, const std::string& evidence_dir,
                                        const std::vector<Exhibit>& exhibits) {
  std::error_code failure;
  fs::create_directories(evidence_dir, failure);
  if (failure) return {"cannot create evidence directory " + evidence_dir + ": " + failure.message()};
  std::vector<std::string> written;
  for (const Exhibit& exhibit : exhibits) {
    const std::string path = (fs::path(evidence_dir) / (stem + exhibit.suffix)).string();
    std::string error;
    written.push_back(write_png(path, *exhibit.image, &error) ? path : error);
  }
  return written;
}

void clear_evidence(const std::string& stem, const std::string& evidence_dir) {
  for (const char* suffix : {kActualSuffix, kExpectedSuffix, kDiffSuffix}) {
    std::error_code ignored;  // evidence that is not there is the usual case
    fs::remove(fs::path(evidence_dir) / (stem + suffix), ignored);
  }
}

}  // namespace rc
