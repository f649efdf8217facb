// The history of the pictures shown: the module on pictures made here,
// then a headless session keeping the picture of every wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console.h"
#include "history.h"
#include "raster.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/session_fixture.h"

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

// A site of this file, at any line.
const std::string kThisFile = "tests/history_test.cpp:";

void expect_moment(const History& history, size_t position, const Pushed& pushed) {
  const HistoryMoment moment = history.at(position);
  EXPECT_TRUE(same_picture(moment.picture, pushed.picture)) << "at position " << position;
  EXPECT_EQ(moment.time, pushed.time) << "at position " << position;
  EXPECT_EQ(moment.call, pushed.call) << "at position " << position;
  // a site that ends in ':' stands for any line of that file
  if (pushed.site.ends_with(':')) EXPECT_TRUE(moment.site.starts_with(pushed.site)) << moment.site << " at position " << position;
  else EXPECT_EQ(moment.site, pushed.site) << "at position " << position;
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

// Whole pictures of noise, each unlike the last: the cap holds a few, the
// older thinned, and the oldest go; every picture kept is still the one
// pushed at its position.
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
  EXPECT_TRUE(history.thinned());
  EXPECT_EQ(history.end(), kPictures);
  size_t kept = 0;
  for (size_t p = history.first(); p < history.end(); p = history.after(p), ++kept) expect_moment(history, p, pushed[p]);
  EXPECT_EQ(kept, history.size());
  EXPECT_THROW(history.at(history.first() - 1), std::out_of_range);
  EXPECT_THROW(history.at(history.end()), std::out_of_range);
}

// A run of pictures that each fill one pixel more, as a seed fill's do,
// under a cap that holds only part of it: the history thins its older
// pictures, and lets the oldest go only when even those do not fit, so
// that it always holds more than the newest picture; every picture kept
// is the one pushed at its position.
struct ThinningCase {
  const char* name;
  size_t cap_bytes;
  size_t pictures;
  bool keeps_first;  // whether the first picture of the run is still kept
};

class Thinning : public ::testing::TestWithParam<ThinningCase> {};

TEST_P(Thinning, KeepsTheOlderPicturesThinnedAndEachAtItsPosition) {
  constexpr int kWidth = 160, kHeight = 120;
  const ThinningCase& c = GetParam();
  History history(c.cap_bytes);
  IndexedImage picture = blank(kWidth, kHeight);
  for (size_t n = 0; n < c.pictures; ++n) {
    picture.pixels[n] = RED;
    push(history, picture, n);
    ASSERT_LE(history.memory_bytes(), c.cap_bytes) << "after picture " << n;
  }
  EXPECT_TRUE(history.thinned());
  EXPECT_EQ(history.end(), c.pictures);
  EXPECT_EQ(history.first() == 0, c.keeps_first) << "the history starts at " << history.first();
  ASSERT_GE(history.size(), 2u) << "Home and Left still go back";
  EXPECT_LT(history.at_or_before(history.end() - 2), history.end() - 1);
  size_t kept = 0;
  for (size_t p = history.first(); p < history.end(); p = history.after(p), ++kept) {
    const HistoryMoment moment = history.at(p);
    const auto filled = moment.picture.pixels.begin() + static_cast<std::ptrdiff_t>(p) + 1;
    EXPECT_TRUE(std::all_of(moment.picture.pixels.begin(), filled, [](uint8_t i) { return i == RED; }) &&
                std::all_of(filled, moment.picture.pixels.end(), [](uint8_t i) { return i == 0; }))
        << "the picture at " << p;
    EXPECT_EQ(moment.time, 1.5 * p);
    EXPECT_EQ(moment.call, "putpixel " + std::to_string(p) + " 150 4");
    EXPECT_TRUE(history.holds(p));
  }
  EXPECT_EQ(kept, history.size());
  EXPECT_FALSE(history.holds(history.end()));
}

INSTANTIATE_TEST_SUITE_P(History, Thinning,
                         ::testing::Values(ThinningCase{"a few keyframes over the cap", 64 << 10, 2000, true},
                                           ThinningCase{"many keyframes over the cap", 64 << 10, 8000, true},
                                           ThinningCase{"a cap the newest keyframes fill", 32 << 10, 8000, false}),
                         CaseName{});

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

// --- kept by a run ---

// A headless run keeping its history, with its console echo out of the log.
class RunHistory : public ::testing::Test {
 protected:
  static Options with_history() {
    Options options;
    options.history = true;
    return options;
  }
  void SetUp() override { ::testing::internal::CaptureStdout(); }
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }
};

// The picture shown before each wait, with the latest call before it: a
// wait that shows the picture of the wait before keeps nothing new.
TEST_F(RunHistory, KeepsThePictureOfEveryWaitWithItsTimeAndCall) {
  HeadlessRun run("x", with_history());
  Session& session = run.session();
  std::vector<Pushed> expected;
  // the picture as shown now, after `call`; its site is this file's (the
  // compiler gives calls inside a lambda the lambda's line)
  const auto shown = [&](const std::string& call) {
    IndexedImage picture = session.shown_picture();
    if (expected.empty() || !same_picture(picture, expected.back().picture)) {
      expected.push_back({std::move(picture), session.now(), call, kThisFile});
    }
  };
  ASSERT_EQ(run.run([&] {
    writetext("Текст");
    shown("delay 10");
    delay(10);
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    shown("delay 1");
    delay(1);
    setbkcolor(BLUE);
    shown("delay 1");
    delay(1);
    shown("delay 1");
    delay(1);
    putpixel(10, 10, RED);
    shown("putpixel 10 10 4");
    kbhit();
    shown("kbhit -> 0");
    kbhit();
    line(0, 0, 20, 20);
    shown("line 0 0 20 20");
    getch();
    closegraph();
    shown("delay 1");
    delay(1);
  }), 0);

  ASSERT_TRUE(session.watchers().read_history([&](const History& history) {
    ASSERT_EQ(history.size(), expected.size());
    for (size_t p = history.first(); p < history.end(); ++p) expect_moment(history, p, expected[p]);
  }));
  // the sizes and the palette of the waits, in order
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(expected[0].picture.height, kTextHeight);
  EXPECT_EQ(expected[1].picture.height, kGraphicsHeight);
  EXPECT_EQ(expected[2].picture.palette[0], kStandardPalette[BLUE]);
  EXPECT_EQ(expected[5].picture.height, kTextHeight);
}

// Snapshots are taken at the start of a line's input, at getch and at the
// end; the history keeps the same pictures, in the same order.
TEST_F(RunHistory, KeepsThePicturesOfTheSnapshots) {
  Options options = with_history();
  options.snapshot_dir = fresh_folder("history_snapshots");
  HeadlessRun run("12{Enter}x", options);
  ASSERT_EQ(run.run([] {
    writetext("Число: ");
    readint();
    int16_t driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    setbkcolor(GREEN);
    line(0, 0, 639, 479);
    getch();
    closegraph();
  }), 0);
  run.session().finish();

  constexpr int kSnapshots = 3;
  ASSERT_TRUE(run.session().watchers().read_history([&](const History& history) {
    size_t from = history.first();
    for (int number = 1; number <= kSnapshots; ++number) {
      const size_t found = find_picture(history, read_snapshot(options.snapshot_dir, number), from);
      ASSERT_LT(found, history.end()) << "snapshot " << number << " is not in the history after position " << from;
      from = found;
    }
  }));
}

TEST_F(RunHistory, TheOptionsTurnItOnAndSetItsCap) {
  HeadlessRun plain;
  EXPECT_FALSE(plain.session().watchers().read_history([](const History&) {}));
  Options options = with_history();
  options.history_mb = 3;
  HeadlessRun capped("", options);
  size_t cap = 0;
  EXPECT_TRUE(capped.session().watchers().read_history([&](const History& history) { cap = history.cap_bytes(); }));
  EXPECT_EQ(cap, 3 * kBytesPerMb);
}

// While the program fills pixels one a picture, another thread reads the
// newest picture and an older one: each has as many filled pixels as its
// position says.
TEST_F(RunHistory, AnotherThreadReadsItWhileTheProgramRuns) {
  constexpr int kPixels = 400;
  HeadlessRun keeping("", with_history());
  int16_t driver = DETECT, mode = 0;
  initgraph(driver, mode, "");
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done) {
      keeping.session().watchers().read_history([](const History& history) {
        if (history.empty()) return;
        for (size_t p : {history.end() - 1, history.first() + (history.end() - 1 - history.first()) / 2}) {
          EXPECT_EQ(count_colour(history.at(p).picture, RED), static_cast<int>(p) + 1) << "at position " << p;
        }
      });
      // a window reads once a frame; reading without a break would hold up the program
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int i = 0; i < kPixels; ++i) {
    putpixel(i, 0, RED);
    delay(1);
  }
  done = true;
  reader.join();
  keeping.session().watchers().read_history([&](const History& history) { EXPECT_EQ(history.size(), size_t{kPixels}); });
}

}  // namespace
}  // namespace rc::test
