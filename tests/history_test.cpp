// The history of the pictures shown, on pictures made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "history.h"
#include "raster.h"
#include "screen.h"
#include "support/pictures.h"

namespace rc::test {
namespace {

constexpr int kTextWidth = 640, kTextHeight = 400;          // the text screen
constexpr int kGraphicsWidth = 640, kGraphicsHeight = 480;  // the high graphics mode
constexpr size_t kGraphicsPixels = size_t{kGraphicsWidth} * kGraphicsHeight;
constexpr size_t kLargeCap = 64 * kBytesPerMb;

// A black picture as the screen shows it, its background colour (index 0)
// as setbkcolor sets it.
IndexedImage blank(int width, int height, int background = BLACK) {
  IndexedImage image{width, height, std::vector<uint8_t>(size_t(width) * height), {}};
  image.palette.assign(kStandardPalette.begin(), kStandardPalette.end());
  image.palette[0] = kStandardPalette[background];
  return image;
}

// A picture every one of whose pixels is unlike its neighbours' and unlike
// those of the picture of the next `seed`.
IndexedImage noise(int width, int height, unsigned seed) {
  IndexedImage image = blank(width, height);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& pixel : image.pixels) {
    // a linear congruential step; its high bits are the colour
    state = state * 1664525u + 1013904223u;
    pixel = static_cast<uint8_t>(state >> 28);
  }
  return image;
}

// What a test pushed at one position, to compare with what comes back.
struct Pushed {
  IndexedImage picture;
  double time;
  std::string call, site;
};

// Pushes the picture as the n-th of a test, with a time, call and site of its own.
Pushed push(History& history, const IndexedImage& picture, size_t n) {
  Pushed pushed{picture, 1.5 * n, "putpixel " + std::to_string(n) + " 150 4", "rasterfill/rasterfill.cpp:" + std::to_string(n)};
  EXPECT_TRUE(history.push(pushed.picture, pushed.time, pushed.call, pushed.site)) << "picture " << n;
  return pushed;
}

void expect_moment(const History& history, size_t position, const Pushed& pushed) {
  const HistoryMoment moment = history.at(position);
  EXPECT_TRUE(same_picture(moment.picture, pushed.picture)) << "at position " << position;
  EXPECT_EQ(moment.time, pushed.time) << "at position " << position;
  EXPECT_EQ(moment.call, pushed.call) << "at position " << position;
  EXPECT_EQ(moment.site, pushed.site) << "at position " << position;
}

// Each change made in turn to the picture before it, so that a run of
// pictures passes keyframes both by their number and by the bytes changed.
enum class Change { Pixel, Row, Scattered, Everything, Clear };
constexpr Change kChanges[] = {Change::Pixel, Change::Pixel, Change::Row,   Change::Pixel,
                               Change::Scattered, Change::Pixel, Change::Everything, Change::Clear};

void change(IndexedImage& picture, Change kind, unsigned n) {
  const size_t at = (n * 7919u) % picture.pixels.size();
  const auto bump = [&](size_t i) { picture.pixels[i] = static_cast<uint8_t>((picture.pixels[i] + 1) % kColourCount); };
  switch (kind) {
    case Change::Pixel: bump(at); break;
    case Change::Row:
      for (int x = 0; x < picture.width; ++x) bump(at / picture.width * picture.width + x);
      break;
    case Change::Scattered:
      // gaps of every length from 1 to 9, around the length at which two runs join
      for (size_t i = at, gap = 1; i < picture.pixels.size() && gap < 10; i += gap++) bump(i);
      break;
    case Change::Everything: picture = noise(picture.width, picture.height, n); break;
    case Change::Clear: std::fill(picture.pixels.begin(), picture.pixels.end(), 0); break;
  }
}

TEST(History, StepsBackAndForwardThroughExactlyThePicturesKept) {
  constexpr unsigned kPictures = 700;  // over two keyframes' worth of pictures
  History history(kLargeCap);
  std::vector<Pushed> pushed;
  IndexedImage picture = noise(160, 120, 0);
  for (unsigned n = 0; n < kPictures; ++n) {
    pushed.push_back(push(history, picture, n));
    change(picture, kChanges[n % std::size(kChanges)], n);
  }
  ASSERT_EQ(history.first(), 0u);
  ASSERT_EQ(history.end(), kPictures);
  for (size_t p = history.end(); p-- > history.first();) expect_moment(history, p, pushed[p]);
  for (size_t p = history.first(); p < history.end(); ++p) expect_moment(history, p, pushed[p]);
}

TEST(History, APictureEqualToTheNewestIsNotKeptAgain) {
  History history(kLargeCap);
  const IndexedImage black = blank(kGraphicsWidth, kGraphicsHeight);
  push(history, black, 0);
  EXPECT_FALSE(history.push(black, 2, "delay 1", "here:1"));
  EXPECT_EQ(history.end(), 1u);
  EXPECT_EQ(history.at(0).call, "putpixel 0 150 4") << "the picture keeps the moment it was first kept";
  // the same pixels in another palette are another picture, and so is the first palette again
  push(history, blank(kGraphicsWidth, kGraphicsHeight, BLUE), 1);
  push(history, black, 2);
  EXPECT_EQ(history.end(), 3u);
  // nor where the next picture would be a keyframe
  IndexedImage picture = black;
  while (history.end() % History::kKeyframeInterval != 0) {
    change(picture, Change::Pixel, static_cast<unsigned>(history.end()));
    push(history, picture, history.end());
  }
  EXPECT_FALSE(history.push(picture, 3, "delay 1", "here:1"));
}

// A run that starts on the text screen, starts graphics, sets the
// background, draws, and goes back to the text screen: every picture comes
// back with its own size and palette, also those that follow a change of
// palette without one of their own.
TEST(History, KeepsChangesOfSizeAndPalette) {
  std::vector<IndexedImage> screens;
  IndexedImage text = blank(kTextWidth, kTextHeight);
  change(text, Change::Row, 3);
  screens.push_back(text);
  screens.push_back(blank(kGraphicsWidth, kGraphicsHeight));
  IndexedImage blue = blank(kGraphicsWidth, kGraphicsHeight, BLUE);
  screens.push_back(blue);
  change(blue, Change::Pixel, 5);
  screens.push_back(blue);
  change(blue, Change::Row, 6);
  screens.push_back(blue);
  screens.push_back(blank(kTextWidth, kTextHeight));

  History history(kLargeCap);
  std::vector<Pushed> pushed;
  for (size_t n = 0; n < screens.size(); ++n) pushed.push_back(push(history, screens[n], n));
  for (size_t p = history.end(); p-- > history.first();) expect_moment(history, p, pushed[p]);
}

// Whole pictures of noise, each unlike the last: the cap holds a few.
TEST(History, PastTheCapTheOldestGoFirstAndTheHistoryStartsLater) {
  constexpr size_t kCap = 4 * kBytesPerMb;
  constexpr unsigned kPictures = 60;
  History history(kCap);
  std::vector<Pushed> pushed;
  size_t first = 0;
  for (unsigned n = 0; n < kPictures; ++n) {
    pushed.push_back(push(history, noise(kGraphicsWidth, kGraphicsHeight, n), n));
    EXPECT_LE(history.memory_bytes(), kCap) << "after picture " << n;
    EXPECT_GE(history.first(), first) << "the history never starts earlier";
    first = history.first();
    EXPECT_EQ(history.first_time(), pushed[first].time);
  }
  EXPECT_GT(history.first(), 0u);
  EXPECT_EQ(history.end(), kPictures);
  for (size_t p = history.first(); p < history.end(); ++p) expect_moment(history, p, pushed[p]);
  EXPECT_THROW(history.at(history.first() - 1), std::out_of_range);
  EXPECT_THROW(history.at(history.end()), std::out_of_range);
}

TEST(History, ACapBelowOnePictureKeepsTheNewestAlone) {
  History history(1);
  Pushed newest;
  for (unsigned n = 0; n < 5; ++n) newest = push(history, noise(kGraphicsWidth, kGraphicsHeight, n), n);
  EXPECT_EQ(history.first(), 4u);
  EXPECT_EQ(history.size(), 1u);
  expect_moment(history, 4, newest);
}

TEST(History, OnePixelChangesAreKeptAsChanges) {
  constexpr unsigned kPictures = 1000;
  constexpr size_t kWholePictures = 10;  // what a thousand changes may take at most
  History history(kLargeCap);
  EXPECT_TRUE(history.empty());
  EXPECT_THROW(history.at(0), std::out_of_range);
  IndexedImage picture = noise(kGraphicsWidth, kGraphicsHeight, 1);
  for (unsigned n = 0; n < kPictures; ++n) {
    change(picture, Change::Pixel, n);
    push(history, picture, n);
  }
  EXPECT_GE(history.memory_bytes(), kGraphicsPixels) << "the newest picture is held whole";
  EXPECT_LT(history.memory_bytes(), kWholePictures * kGraphicsPixels);
}

}  // namespace
}  // namespace rc::test
