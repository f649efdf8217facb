// clipstep end to end: the real program run headless, its fifteen cycles
// read back from the call trace. Every cycle's light-cyan part is checked
// against an exact clipping of its green segment worked out here by the
// parametric method, so the test does not repeat the program's search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "options.h"
#include "screen.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::StartsWith;

constexpr int kCycles = 15;
constexpr int kLeft = 219, kTop = 139, kRight = 419, kBottom = 349;
const std::string kWindow = "rectangle 219 139 419 349";
// The random ends: x from 0 to 599, y from 0 to 399.
constexpr int kRandomWidth = 600, kRandomHeight = 400;

struct Point {
  double x, y;
};
struct Segment {
  Point a, b;
};

// The calls of each cycle, from its initgraph to its key.
std::vector<std::vector<std::string>> cycles_of(const std::vector<std::string>& calls) {
  std::vector<std::vector<std::string>> cycles;
  bool in_cycle = false;
  for (const std::string& call : calls) {
    if (call.starts_with("initgraph ")) {
      cycles.emplace_back();
      in_cycle = true;
    }
    if (in_cycle) cycles.back().push_back(call);
    if (call.starts_with("getch ")) in_cycle = false;
  }
  return cycles;
}

// The segment a line call draws; nothing for any other call.
std::optional<Segment> segment_of(const std::string& call) {
  int x1, y1, x2, y2;
  if (std::sscanf(call.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) != 4) return std::nullopt;
  return Segment{{double(x1), double(y1)}, {double(x2), double(y2)}};
}

// A headless run of the program with these keys, traced into `folder`.
ProgramResult run_clipstep(const std::string& folder, const std::string& keys, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--headless", "--keys", keys, "--trace", folder + "/trace.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return run_program("clipstep", args);
}

// The part of s inside the window grown by `margin` on every side, from
// its a end to its b end, or nothing when s misses it.
std::optional<Segment> exact_clip(Segment s, double margin = 0) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  // for each side: the rate at which s leaves through it, and how far off it s starts
  const double leave[4] = {-dx, dx, -dy, dy};
  const double room[4] = {s.a.x - (kLeft - margin), (kRight + margin) - s.a.x, s.a.y - (kTop - margin),
                          (kBottom + margin) - s.a.y};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (leave[i] == 0) {
      if (room[i] < 0) return std::nullopt;
    } else if (leave[i] < 0) {
      t0 = std::max(t0, room[i] / leave[i]);
    } else {
      t1 = std::min(t1, room[i] / leave[i]);
    }
  }
  if (t0 > t1) return std::nullopt;
  return Segment{{s.a.x + t0 * dx, s.a.y + t0 * dy}, {s.a.x + t1 * dx, s.a.y + t1 * dy}};
}

std::string text_of(Segment s) {
  char text[64];
  std::snprintf(text, sizeof text, "(%g, %g)-(%g, %g)", s.a.x, s.a.y, s.b.x, s.b.y);
  return text;
}

// How far p lies from the nearest point of s.
double distance_to(Segment s, Point p) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 == 0 ? 0 : std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(s.a.x + t * dx - p.x, s.a.y + t * dy - p.y);
}

bool inside(Point p) { return p.x >= kLeft && p.x <= kRight && p.y >= kTop && p.y <= kBottom; }

// The search stops less than a unit beyond the border in x and in y, and
// rounding adds half a pixel.
constexpr double kEndTolerance = 1.5;
// A point on the segment, rounded, is at most half a pixel off in x and in y.
const double kOffSegment = std::sqrt(0.5) + 1e-9;
// Parts this long are surely drawn, and surely the right way round.
constexpr double kSurelyVisible = 4;
// Segments that miss the window by this much surely leave no mark.
constexpr double kSurelyMissed = 2;

// One cycle: the window in red, the segment in green, its visible part in
// light cyan, a key. Gives the green segment.
Segment check_cycle(const std::vector<std::string>& cycle) {
  EXPECT_GE(cycle.size(), 7u);
  if (cycle.size() < 7) return {};
  EXPECT_THAT(cycle[0], StartsWith("initgraph 0 "));
  EXPECT_THAT(cycle[0], ::testing::EndsWith("\"\" -> 9 2"));
  EXPECT_EQ(std::vector(cycle.begin() + 1, cycle.begin() + 4),
            (std::vector<std::string>{"setcolor 4", kWindow, "setcolor 2"}));
  const std::optional<Segment> green = segment_of(cycle[4]);
  EXPECT_TRUE(green) << cycle[4];
  if (!green) return {};
  EXPECT_THAT(cycle.back(), StartsWith("getch -> "));

  // every ClipSegment call sets light cyan; at most one of them draws
  std::vector<Segment> cyan;
  for (size_t i = 5; i + 1 < cycle.size(); ++i) {
    if (const auto part = segment_of(cycle[i])) cyan.push_back(*part);
    else EXPECT_EQ(cycle[i], "setcolor 11");
  }
  EXPECT_EQ(cycle[5], "setcolor 11");
  EXPECT_LE(cyan.size(), 1u);

  SCOPED_TRACE("green " + text_of(*green));

  if (inside(green->a) && inside(green->b)) {
    EXPECT_EQ(cycle[6], cycle[4]) << "a segment wholly inside is drawn whole";
  }
  for (const Segment& part : cyan) {
    for (Point end : {part.a, part.b}) {
      EXPECT_TRUE(end.x >= kLeft - 1 && end.x <= kRight + 1 && end.y >= kTop - 1 && end.y <= kBottom + 1)
          << text_of(part) << " ends more than a pixel outside the window";
      EXPECT_LE(distance_to(*green, end), kOffSegment) << text_of(part) << " is not on the green segment";
    }
  }
  const std::optional<Segment> visible = exact_clip(*green);
  if (visible && std::hypot(visible->b.x - visible->a.x, visible->b.y - visible->a.y) > kSurelyVisible) {
    EXPECT_EQ(cyan.size(), 1u) << "the segment crosses the window at " << text_of(*visible);
    if (cyan.size() == 1) {
      SCOPED_TRACE("light cyan " + text_of(cyan[0]) + ", exact " + text_of(*visible));
      EXPECT_NEAR(cyan[0].a.x, visible->a.x, kEndTolerance);
      EXPECT_NEAR(cyan[0].a.y, visible->a.y, kEndTolerance);
      EXPECT_NEAR(cyan[0].b.x, visible->b.x, kEndTolerance);
      EXPECT_NEAR(cyan[0].b.y, visible->b.y, kEndTolerance);
    }
  }
  if (!exact_clip(*green, kSurelyMissed)) {
    EXPECT_TRUE(cyan.empty()) << "the segment misses the window";
  }
  return *green;
}

// The green segments of a run, one a cycle.
std::vector<std::string> green_segments(const std::vector<std::string>& calls) {
  std::vector<std::string> segments;
  for (const auto& cycle : cycles_of(calls))
    if (cycle.size() > 4) segments.push_back(cycle[4]);
  return segments;
}

// The segments that the seed gives when each cycle draws its ends in the
// order P1.x, P1.y, P2.x, P2.y, as line calls.
std::vector<std::string> seeded_segments(uint64_t seed) {
  Options options;
  options.seed = seed;
  HeadlessRun run("", options);
  seedrandom();
  std::vector<std::string> segments;
  for (int i = 0; i < kCycles; ++i) {
    const int x1 = randomint(kRandomWidth), y1 = randomint(kRandomHeight);
    const int x2 = randomint(kRandomWidth), y2 = randomint(kRandomHeight);
    segments.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                       std::to_string(y2));
  }
  return segments;
}

TEST(Run, ClipsFifteenRandomSegmentsAKeyEach) {
  const std::string folder = fresh_folder("clipstep");
  const ProgramResult result = run_clipstep(folder, std::string(kCycles, 'x'), {"--seed", "7"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> calls = trace_calls(folder + "/trace.txt");
  const auto cycles = cycles_of(calls);
  ASSERT_EQ(cycles.size(), size_t(kCycles));

  int searched = 0;
  for (int i = 0; i < kCycles; ++i) {
    SCOPED_TRACE("cycle " + std::to_string(i + 1));
    const Segment green = check_cycle(cycles[i]);
    for (Point end : {green.a, green.b}) {
      EXPECT_TRUE(end.x >= 0 && end.x < kRandomWidth && end.y >= 0 && end.y < kRandomHeight) << cycles[i][4];
    }
    // three ClipSegment calls: both passes searched, and the third drew
    searched += std::count(cycles[i].begin(), cycles[i].end(), "setcolor 11") == 3;
  }
  // the seed gives segments that the search clips, not only trivial ones
  EXPECT_GT(searched, 0);
  // the seed decides every end
  EXPECT_EQ(green_segments(calls), seeded_segments(7));

  // graphics are started every cycle and closed once, after the last key
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "closegraph"), 1);
  EXPECT_EQ(calls.back(), "closegraph");
}

TEST(Run, SameSeedRepeatsTheRunOtherSeedsAndNoSeedDiffer) {
  const std::string keys(kCycles, 'x');
  auto segments = [&](const std::string& name, std::vector<std::string> more) {
    const std::string folder = fresh_folder(name);
    EXPECT_EQ(run_clipstep(folder, keys, more).exit_code, 0);
    return green_segments(trace_calls(folder + "/trace.txt"));
  };
  auto whole_trace = [&](const std::string& name, const std::string& seed) {
    const std::string folder = fresh_folder(name);
    EXPECT_EQ(run_clipstep(folder, keys, {"--seed", seed}).exit_code, 0);
    return trace_calls(folder + "/trace.txt");
  };
  const auto first = whole_trace("clipstep-seed-a", "7");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(whole_trace("clipstep-seed-b", "7"), first);
  EXPECT_NE(whole_trace("clipstep-seed-c", "8"), first);
  // seeded from the clock, two runs draw other segments
  EXPECT_NE(segments("clipstep-clock-a", {}), segments("clipstep-clock-b", {}));
}

// Each start of graphics clears the screen: the picture at every key is
// exactly that cycle's own calls drawn on a black screen.
TEST(Run, EveryCycleShowsOnlyItsOwnSegment) {
  const std::string folder = fresh_folder("clipstep-pictures");
  const ProgramResult result =
      run_clipstep(folder, std::string(kCycles, 'x'), {"--seed", "7", "--snapshot-dir", folder});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto cycles = cycles_of(trace_calls(folder + "/trace.txt"));
  ASSERT_EQ(cycles.size(), size_t(kCycles));
  for (int i = 0; i < kCycles; ++i) {
    SCOPED_TRACE("cycle " + std::to_string(i + 1));
    const IndexedImage shown = read_snapshot(folder, i + 1);
    HeadlessGraphics replay;
    ASSERT_TRUE(replay.started());
    for (const std::string& call : cycles[i]) {
      int colour;
      if (std::sscanf(call.c_str(), "setcolor %d", &colour) == 1) setcolor(colour);
      else if (call == kWindow) rectangle(kLeft, kTop, kRight, kBottom);
      else if (const auto s = segment_of(call)) line(int(s->a.x), int(s->a.y), int(s->b.x), int(s->b.y));
    }
    ASSERT_EQ(shown.width * shown.height, (getmaxx() + 1) * (getmaxy() + 1));
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) wrong += pixel(shown, x, y) != getpixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// A function key gives two codes, and each getch takes one: fourteen keys
// with one of them F1 end all fifteen cycles, fourteen plain ones do not.
TEST(Run, FunctionKeyEndsTwoCycles) {
  const std::string folder = fresh_folder("clipstep-f1");
  const ProgramResult result = run_clipstep(folder, "xxxx{F1}" + std::string(kCycles - 6, 'x'));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto calls = trace_calls(folder + "/trace.txt");
  std::vector<std::string> keys;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(keys),
               [](const std::string& call) { return call.starts_with("getch"); });
  ASSERT_EQ(keys.size(), size_t(kCycles));
  EXPECT_EQ(keys[4], "getch -> 0");
  EXPECT_EQ(keys[5], "getch -> 59");
  EXPECT_EQ(calls.back(), "closegraph");

  EXPECT_EQ(run_clipstep(folder, std::string(kCycles - 1, 'x')).exit_code, kExitNoKeysLeft);
}

}  // namespace
}  // namespace rc::test
