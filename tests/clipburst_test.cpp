// clipburst end to end: the real program run headless, checked through its
// call trace (the window, the two test segments, every random segment and
// its clipped part, the pauses and the key at the end) and its last
// picture; seeded runs repeat and unseeded ones do not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

constexpr int kSegments = 101;
constexpr long kPauseMs = 5000;

// The window: left, top, right, bottom.
constexpr int kLeft = 100, kTop = 100, kRight = 540, kBottom = 380;

struct Segment {
  int x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

void PrintTo(const Segment& s, std::ostream* out) {
  *out << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2 << ")";
}

// A random segment as the trace shows it: drawn whole in brown, then the
// part the clipping drew in light blue, if any.
struct Burst {
  Segment whole;
  std::optional<Segment> clipped;
};

// A finished run, its trace read back.
struct TracedRun {
  ProgramResult result;
  std::vector<std::string> trace;  // the entries, times included
  std::string snapshots;           // the snapshot folder
};

// Runs clipburst headless with one key for its end, its trace and its
// snapshots in a fresh folder, and the seed options given.
TracedRun run_clipburst(const std::string& name, const std::vector<std::string>& seed) {
  const std::string folder = fresh_folder(name);
  std::vector<std::string> args = {"--headless", "--keys", "x", "--trace", folder + "/trace.txt",
                                   "--snapshot-dir", folder + "/shots"};
  args.insert(args.end(), seed.begin(), seed.end());
  const ProgramResult result = run_program("clipburst", args);
  return {result, trace_lines(folder + "/trace.txt"), folder + "/shots"};
}

// Reads the random segments from the entries after the two test segments,
// checking that each comes as brown line, light-blue clipping, pause, at
// five seconds apiece; stops at the first entry that does not fit.
std::vector<Burst> bursts_of(const std::vector<std::string>& trace, size_t first) {
  std::vector<Burst> bursts;
  size_t k = first;
  auto next_is = [&](const std::string& expected) { return k < trace.size() && trace[k] == expected; };
  auto read_line = [&](const std::string& time, Segment& s) {
    return k < trace.size() &&
           std::sscanf(trace[k].c_str(), (time + " line %d %d %d %d").c_str(), &s.x1, &s.y1, &s.x2, &s.y2) == 4;
  };
  for (;;) {
    const std::string time = std::to_string(long(bursts.size()) * kPauseMs);
    Burst burst;
    if (!next_is(time + " setcolor 6")) break;
    ++k;
    if (!read_line(time, burst.whole)) break;
    ++k;
    if (!next_is(time + " setcolor 9")) break;
    ++k;
    Segment clipped;
    if (read_line(time, clipped)) {
      burst.clipped = clipped;
      ++k;
    }
    if (!next_is(time + " delay 5000")) break;
    ++k;
    bursts.push_back(burst);
  }
  return bursts;
}

// The window, the test segment above it (nothing drawn) and the one
// through its corner (one pixel), all at time 0.
const std::vector<std::string> kOpening = {
    "0 cleartext",
    "0 initgraph 0 1 \"" RASTERCLASS_DRIVER_DIR "\" -> 9 2",
    "0 setcolor 4",
    "0 rectangle 100 100 540 380",
    "0 setcolor 15",
    "0 setcolor 15",
    "0 line 100 100 100 100",
};
const std::vector<std::string> kEnding = {"505000 getch -> 120", "505000 closegraph"};

// The whole trace: the opening, 101 random segments, one key at 505 s and
// the end of graphics; nothing is ever cleared.
std::vector<Burst> checked_bursts(const TracedRun& run) {
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  const std::vector<std::string>& trace = run.trace;
  if (trace.size() < kOpening.size()) {
    ADD_FAILURE() << "the trace is too short";
    return {};
  }
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + kOpening.size()), kOpening);
  const std::vector<Burst> bursts = bursts_of(trace, kOpening.size());
  EXPECT_EQ(bursts.size(), size_t(kSegments));
  size_t drawn = kOpening.size();
  for (const Burst& burst : bursts) drawn += burst.clipped ? 5 : 4;
  EXPECT_EQ(std::vector<std::string>(trace.begin() + std::min(drawn, trace.size()), trace.end()), kEnding);
  return bursts;
}

// The random segments as drawn whole, in order.
std::vector<Segment> wholes_of(const std::vector<Burst>& bursts) {
  std::vector<Segment> wholes;
  for (const Burst& burst : bursts) wholes.push_back(burst.whole);
  return wholes;
}

// True when (x, y) lies in the window or on its border.
bool inside(int x, int y) { return x >= kLeft && x <= kRight && y >= kTop && y <= kBottom; }

// The distance of (x, y) from the straight line through the segment.
double off_line(const Segment& s, int x, int y) {
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  return std::fabs(dy * (x - s.x1) - dx * (y - s.y1)) / std::hypot(dx, dy);
}

// --- the run ---

// Each light-blue part lies in the window and on its brown segment, to
// within the pixel that rounding may shift it; a segment wholly inside
// comes back whole, and one whose ends lie beyond the same side gives none.
TEST(Run, DrawsEverySegmentWholeThenItsClippedPart) {
  const TracedRun run = run_clipburst("clipburst-run", {"--seed", "7"});
  const std::vector<Burst> bursts = checked_bursts(run);
  int clipped = 0, whole = 0, dropped = 0;
  for (const Burst& burst : bursts) {
    const Segment& s = burst.whole;
    SCOPED_TRACE(testing::PrintToString(s));
    const bool both_inside = inside(s.x1, s.y1) && inside(s.x2, s.y2);
    const bool same_side = (s.x1 < kLeft && s.x2 < kLeft) || (s.x1 > kRight && s.x2 > kRight) ||
                           (s.y1 < kTop && s.y2 < kTop) || (s.y1 > kBottom && s.y2 > kBottom);
    if (both_inside) {
      EXPECT_EQ(burst.clipped, s);
    }
    if (same_side) {
      EXPECT_EQ(burst.clipped, std::nullopt);
    }
    if (!burst.clipped) {
      ++dropped;
      continue;
    }
    ++(both_inside ? whole : clipped);
    const Segment& c = *burst.clipped;
    EXPECT_TRUE(inside(c.x1, c.y1) && inside(c.x2, c.y2)) << testing::PrintToString(c);
    EXPECT_LE(off_line(s, c.x1, c.y1), 1.0) << testing::PrintToString(c);
    EXPECT_LE(off_line(s, c.x2, c.y2), 1.0) << testing::PrintToString(c);
  }
  // the seed gives all three outcomes
  EXPECT_GT(clipped, 0);
  EXPECT_GT(whole, 0);
  EXPECT_GT(dropped, 0);
}

// The last picture, at the key: brown all over the screen, light blue only
// inside the window.
TEST(Run, LightBlueStaysInsideTheWindow) {
  const TracedRun run = run_clipburst("clipburst-picture", {"--seed", "7"});
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  const IndexedImage picture = read_snapshot(run.snapshots, 1);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  int brown_outside = 0, blue_outside = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (inside(x, y)) continue;
      brown_outside += pixel(picture, x, y) == 6;
      blue_outside += pixel(picture, x, y) == 9;
    }
  }
  EXPECT_GT(brown_outside, 0);
  EXPECT_EQ(blue_outside, 0);
}

// --- the random segments ---

// The ends are drawn P.x, P.y, Q.x, Q.y from the seeded numbers, x below
// 640 and y below 480.
TEST(Run, TakesTheEndsFromTheSeededNumbersInOrder) {
  const std::vector<Segment> drawn = wholes_of(checked_bursts(run_clipburst("clipburst-order", {"--seed", "7"})));
  std::vector<Segment> expected;
  {
    Options options;
    options.seed = 7;
    HeadlessRun numbers("", options);
    seedrandom();
    for (int k = 0; k < kSegments; ++k) {
      Segment s;
      s.x1 = randomint(640);
      s.y1 = randomint(480);
      s.x2 = randomint(640);
      s.y2 = randomint(480);
      expected.push_back(s);
    }
  }
  EXPECT_EQ(drawn, expected);
}

// Over a few runs the ends stay in 0-639 x 0-479, and x goes past 479,
// which it would not if its range were the height's.
TEST(Run, RandomEndsStayOnTheScreen) {
  int largest_x = 0, largest_y = 0;
  for (const char* seed : {"1", "2", "3"}) {
    for (const Segment& s : wholes_of(checked_bursts(run_clipburst("clipburst-range", {"--seed", seed})))) {
      for (int x : {s.x1, s.x2}) {
        EXPECT_THAT(x, testing::AllOf(testing::Ge(0), testing::Le(639)));
        largest_x = std::max(largest_x, x);
      }
      for (int y : {s.y1, s.y2}) {
        EXPECT_THAT(y, testing::AllOf(testing::Ge(0), testing::Le(479)));
        largest_y = std::max(largest_y, y);
      }
    }
  }
  EXPECT_GT(largest_x, 479);
  EXPECT_GT(largest_y, 400);
}

TEST(Run, SeededRunsRepeatAndOtherSeedsDiffer) {
  const TracedRun first = run_clipburst("clipburst-seed", {"--seed", "7"});
  const TracedRun again = run_clipburst("clipburst-seed", {"--seed", "7"});
  const TracedRun other = run_clipburst("clipburst-seed", {"--seed", "8"});
  const std::vector<Segment> drawn = wholes_of(checked_bursts(first));
  EXPECT_EQ(again.trace, first.trace);
  EXPECT_NE(wholes_of(checked_bursts(other)), drawn);
}

// Without --seed the numbers come from the clock, so two runs differ.
TEST(Run, UnseededRunsDiffer) {
  const TracedRun first = run_clipburst("clipburst-clock", {});
  const TracedRun second = run_clipburst("clipburst-clock", {});
  EXPECT_NE(wholes_of(checked_bursts(first)), wholes_of(checked_bursts(second)));
}

}  // namespace
}  // namespace rc::test
