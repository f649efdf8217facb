#include "golden.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace rc::test {
namespace {

namespace fs = std::filesystem;

// File name endings of the three evidence pictures.
constexpr char kActualSuffix[] = ".actual.png";
constexpr char kExpectedSuffix[] = ".expected.png";
constexpr char kDiffSuffix[] = ".diff.png";

// The diff picture shows the golden picture in this many greys, from black
// up to kDimBrightest: dark enough that the marker colour stands out, light
// enough that the shapes around a difference can still be made out.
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

// Tells whether the person running the tests asked for golden files to be
// rewritten rather than compared.
bool update_requested() {
  const char* value = std::getenv(kUpdateGoldenVariable);
  return value && std::string(value) == "1";
}

// Says how to accept the actual picture as the new golden one.
std::string update_hint() {
  return std::string("; if the actual picture is right, run again with ") + kUpdateGoldenVariable +
         "=1 to write it as the golden file";
}

// Width x height, as the messages show sizes.
std::string size_text(const IndexedImage& image) {
  return std::to_string(image.width) + "x" + std::to_string(image.height);
}

// Where the evidence picture with `suffix` goes for this golden file.
fs::path evidence_path(const std::string& golden_path, const std::string& evidence_dir, const char* suffix) {
  return fs::path(evidence_dir) / (fs::path(golden_path).stem().string() + suffix);
}

// One picture to leave as evidence, and the ending of its file name.
struct Exhibit {
  const char* suffix;
  const IndexedImage* image;
};

// Writes the exhibits side by side into `evidence_dir` and returns the
// part of the failure message that lists them, or says why some could not
// be written.
std::string leave_evidence(const std::string& golden_path, const std::string& evidence_dir,
                           std::initializer_list<Exhibit> exhibits) {
  std::error_code failure;
  fs::create_directories(evidence_dir, failure);
  if (failure) return "\ncannot create evidence directory " + evidence_dir + ": " + failure.message();
  std::string listing = "\nevidence:";
  for (const Exhibit& exhibit : exhibits) {
    const std::string path = evidence_path(golden_path, evidence_dir, exhibit.suffix).string();
    std::string error;
    listing += "\n  " + (write_png(path, *exhibit.image, &error) ? path : error);
  }
  return listing;
}

// Removes the evidence of an earlier failure, so that the evidence
// directory shows only comparisons that fail now.
void clear_evidence(const std::string& golden_path, const std::string& evidence_dir) {
  for (const char* suffix : {kActualSuffix, kExpectedSuffix, kDiffSuffix}) {
    std::error_code ignored;  // evidence that is not there is the usual case
    fs::remove(evidence_path(golden_path, evidence_dir, suffix), ignored);
  }
}

// The golden picture dimmed to greys, with the pixels where `actual`
// differs in the marker colour; both pictures have the same size.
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

// Writes `actual` as the golden file, making its directory when needed.
::testing::AssertionResult update_golden(const IndexedImage& actual, const std::string& golden_path) {
  const fs::path directory = fs::path(golden_path).parent_path();
  std::error_code failure;
  if (!directory.empty()) fs::create_directories(directory, failure);
  std::string error = failure ? "cannot create " + directory.string() + ": " + failure.message() : "";
  if (error.empty() && write_png(golden_path, actual, &error)) {
    return ::testing::AssertionSuccess() << "wrote golden file " << golden_path;
  }
  return ::testing::AssertionFailure() << "cannot update golden file: " << error;
}

}  // namespace

::testing::AssertionResult matches_golden(const IndexedImage& actual, const std::string& golden_path,
                                          const std::string& evidence_dir) {
  if (update_requested()) {
    clear_evidence(golden_path, evidence_dir);
    return update_golden(actual, golden_path);
  }
  std::error_code failure;
  if (!fs::exists(golden_path, failure) && !failure) {
    return ::testing::AssertionFailure()
           << "golden file " << golden_path << " does not exist; to create it from the actual picture, run again with "
           << kUpdateGoldenVariable << "=1" << leave_evidence(golden_path, evidence_dir, {{kActualSuffix, &actual}});
  }
  IndexedImage expected;
  std::string error;
  if (!read_png(golden_path, &expected, &error)) {
    return ::testing::AssertionFailure() << error << leave_evidence(golden_path, evidence_dir, {{kActualSuffix, &actual}});
  }
  // A picture whose indices do not fill its size is a fault of the test,
  // not a difference to show.
  if (actual.pixels.size() != static_cast<size_t>(actual.width) * static_cast<size_t>(actual.height)) {
    return ::testing::AssertionFailure() << "actual picture is " << size_text(actual) << " but holds "
                                         << actual.pixels.size() << " indices";
  }
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << golden_path << ": actual picture is " << size_text(actual) << ", golden picture is "
           << size_text(expected) << update_hint()
           << leave_evidence(golden_path, evidence_dir, {{kActualSuffix, &actual}, {kExpectedSuffix, &expected}});
  }

  size_t differing = 0;
  size_t first = 0;  // in reading order
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    if (actual.pixels[i] != expected.pixels[i] && differing++ == 0) first = i;
  }
  if (differing == 0) {
    clear_evidence(golden_path, evidence_dir);
    return ::testing::AssertionSuccess();
  }
  const IndexedImage diff = make_diff(actual, expected);
  return ::testing::AssertionFailure()
         << golden_path << ": " << differing << " of " << expected.pixels.size() << " pixels differ; first at (x="
         << first % expected.width << ", y=" << first / expected.width << "): actual index "
         << int{actual.pixels[first]} << ", expected index " << int{expected.pixels[first]} << update_hint()
         << leave_evidence(golden_path, evidence_dir,
                           {{kActualSuffix, &actual}, {kExpectedSuffix, &expected}, {kDiffSuffix, &diff}});
}

}  // namespace rc::test
