// Evidence of two pictures that should be the same: how many pixels differ
// and where the first is, and the actual, expected and diff pictures
// written side by side. The golden comparisons of the tests and the
// checker's snapshot comparisons both leave this evidence.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "image.h"

namespace rc {

// File name endings of the three evidence pictures.
inline constexpr char kActualSuffix[] = ".actual.png";
inline constexpr char kExpectedSuffix[] = ".expected.png";
inline constexpr char kDiffSuffix[] = ".diff.png";

// How two pictures of the same size differ: the number of differing
// pixels, and the index of the first in reading order (0 when none).
struct PixelDifference {
  size_t differing = 0;
  size_t first = 0;
};

// Counts the pixels whose indices differ; both pictures have the same size.
PixelDifference compare_pixels(const IndexedImage& actual, const IndexedImage& expected);

// The expected picture dimmed to greys, with the pixels where `actual`
// differs in a bright marker colour; both pictures have the same size.
IndexedImage make_diff(const IndexedImage& actual, const IndexedImage& expected);

// One picture to leave as evidence, and the ending of its file name.
struct Exhibit {
  const char* suffix;
  const IndexedImage* image;
};

// Writes each exhibit as evidence_dir/<stem><suffix>, creating the folder
// when missing. Returns the paths written, or for a picture that could not
// be written the reason, a line each; or why the folder could not be made.
std::vector<std::string> write_evidence(const std::string& stem, const std::string& evidence_dir,
                                        const std::vector<Exhibit>& exhibits);

// Removes the evidence pictures of `stem` an earlier comparison left.
void clear_evidence(const std::string& stem, const std::string& evidence_dir);

}  // namespace rc
