#include "golden.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "evidence.h"

namespace rc::test {
namespace {

namespace fs = std::filesystem;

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

// The evidence pictures of a golden file are named after it, without its
// extension.
std::string evidence_stem(const std::string& golden_path) { return fs::path(golden_path).stem().string(); }

// Writes the exhibits side by side into `evidence_dir` and returns the
// part of the failure message that lists them, or says why some could not
// be written.
std::string leave_evidence(const std::string& golden_path, const std::string& evidence_dir,
                           const std::vector<Exhibit>& exhibits) {
  const std::vector<std::string> written = write_evidence(evidence_stem(golden_path), evidence_dir, exhibits);
  if (written.size() != exhibits.size()) return "\n" + written.front();
  std::string listing = "\nevidence:";
  for (const std::string& line : written) listing += "\n  " + line;
  return listing;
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
    clear_evidence(evidence_stem(golden_path), evidence_dir);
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

  const auto [differing, first] = compare_pixels(actual, expected);
  if (differing == 0) {
    clear_evidence(evidence_stem(golden_path), evidence_dir);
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
