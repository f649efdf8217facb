// Reading the snapshots that a headless run writes, for the end-to-end tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "history.h"
#include "image.h"

namespace rc::test {

// The snapshot `number` (001.png, 002.png, ...) of a snapshot folder; a
// snapshot that cannot be read fails the test.
inline IndexedImage read_snapshot(const std::string& folder, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "/%03d.png", number);
  IndexedImage image;
  std::string error;
  EXPECT_TRUE(read_png(folder + name, &image, &error)) << error;
  return image;
}

inline int pixel(const IndexedImage& image, int x, int y) { return image.pixels[y * image.width + x]; }

// How many pixels of the picture have the colour.
inline int count_colour(const IndexedImage& image, int colour) {
  int count = 0;
  for (uint8_t p : image.pixels) count += p == colour;
  return count;
}

// The pixels 4-connected to the seed through pixels that are not of the
// border colour: the region a boundary-defined fill from the seed must fill.
inline std::vector<bool> region_of(const IndexedImage& image, int seed_x, int seed_y, int border) {
  std::vector<bool> inside(image.pixels.size());
  std::vector<std::pair<int, int>> pending{{seed_x, seed_y}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
    if (inside[y * image.width + x] || pixel(image, x, y) == border) continue;
    inside[y * image.width + x] = true;
    pending.insert(pending.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return inside;
}

// Every pixel of the region has the fill colour, and no pixel outside it.
inline void expect_filled_region(const IndexedImage& image, int seed_x, int seed_y, int fill, int border) {
  const std::vector<bool> inside = region_of(image, seed_x, seed_y, border);
  int wrong = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if ((pixel(image, x, y) == fill) == inside[y * image.width + x]) continue;
      if (wrong++ == 0) ADD_FAILURE() << "first wrong pixel at (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Two pictures are the same: size, palette and every index; otherwise says
// what differs, naming the first differing pixel in reading order.
inline ::testing::AssertionResult same_picture(const IndexedImage& actual, const IndexedImage& expected) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure() << "the size is " << actual.width << " x " << actual.height << ", not "
                                         << expected.width << " x " << expected.height;
  }
  if (actual.palette != expected.palette) return ::testing::AssertionFailure() << "the palettes differ";
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    if (i < actual.pixels.size() && actual.pixels[i] == expected.pixels[i]) continue;
    const int x = static_cast<int>(i % expected.width), y = static_cast<int>(i / expected.width);
    if (i >= actual.pixels.size()) return ::testing::AssertionFailure() << "the pixels end before (" << x << ", " << y << ")";
    return ::testing::AssertionFailure() << "the first differing pixel is (" << x << ", " << y << "): "
                                         << int{actual.pixels[i]} << ", not " << int{expected.pixels[i]};
  }
  return ::testing::AssertionSuccess();
}

// The first position of the history, from `from` on, that holds the
// picture; history.end() when none does.
inline size_t find_picture(const History& history, const IndexedImage& picture, size_t from) {
  for (size_t p = from; p < history.end(); ++p) {
    if (same_picture(history.at(p).picture, picture)) return p;
  }
  return history.end();
}

}  // namespace rc::test
