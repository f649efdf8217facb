// Comparison of the pictures that end-to-end tests draw with golden PNG
// files kept in the tree, index by index.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "image.h"

namespace rc::test {

// Set to 1, this environment variable makes matches_golden (re)write each
// golden file from the actual picture instead of comparing with it; that
// is how a new golden file is made and an intended change accepted.
inline constexpr char kUpdateGoldenVariable[] = "RASTERCLASS_UPDATE_GOLDEN";

// Compares `actual` with the golden PNG at `golden_path`, for use as
// EXPECT_TRUE(matches_golden(...)). Only sizes and palette indices are
// compared, never palette colours, so a retuned palette does not break a
// golden file.
//
// Succeeds when the sizes and every index match, and then removes evidence
// an earlier failure left for this golden file. Otherwise the failure
// message says what differs (for pixels: how many, and the first in
// reading order with x, y, actual and expected index; for sizes: both
// sizes) and lists the evidence written side by side into `evidence_dir`,
// which is created when missing, under the golden file's name without its
// extension:
//   <name>.actual.png    the actual picture, with its own palette
//   <name>.expected.png  the golden picture, when it could be read
//   <name>.diff.png      when the sizes match: the golden picture dimmed
//                        to dark greys, the differing pixels bright red
// A missing golden file fails with word on how to create it, and the
// actual picture is still written as evidence.
//
// With kUpdateGoldenVariable set to 1 the golden file (and its directory)
// is written from `actual` instead, and the result is success unless the
// writing fails.
::testing::AssertionResult matches_golden(const IndexedImage& actual, const std::string& golden_path,
                                          const std::string& evidence_dir);

}  // namespace rc::test
