// solidspin's routines on their own: the planes of the solid, its faces'
// visibility and its place on the screen over a whole turn, and small
// solids that the program never shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "screen.h"
#include "solidspin.h"
#include "support/case_names.h"
#include "support/programs.h"
#include "support/session_fixture.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;

// 1.5 degrees in radians, the program's turn per frame.
constexpr double kStepAngle = 0.026179938779904433;
constexpr int kFramesPerTurn = 240;

// Options that trace a run's calls into the file.
Options traced_to(const std::string& path) {
  Options options;
  options.trace_path = path;
  return options;
}

// A headless run in the program's own mode, 640 x 350 with two pages,
// tracing its calls into `trace_path`.
class TwoPageRun : public HeadlessRun {
 public:
  explicit TwoPageRun(const std::string& trace_path) : HeadlessRun("", traced_to(trace_path)) {
    int16_t driver, mode;
    detectgraph(driver, mode);
    mode = VGAMED;
    initgraph(driver, mode, "");
    started_ = graphresult() == grOk;
  }
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

// The calls FillFaces makes for the solid, on a fresh page in the
// current colour white, without the calls that start graphics.
std::vector<std::string> drawing_calls(const Solid& s) {
  const std::string path = fresh_folder("solidspin-fill") + "/trace.txt";
  {
    TwoPageRun run(path);
    EXPECT_TRUE(run.started());
    FillFaces(s);
  }
  const std::vector<std::string> start_up = {"detectgraph", "initgraph", "graphresult"};
  std::vector<std::string> calls;
  for (const std::string& call : trace_calls(path)) {
    if (calls.empty() && std::ranges::any_of(start_up, [&](const std::string& name) { return call.starts_with(name); }))
      continue;
    calls.push_back(call);
  }
  return calls;
}

// Where the four vertices fall, as pairs.
std::vector<std::pair<int, int>> screen_of(const Solid& s) {
  std::vector<std::pair<int, int>> points;
  for (ScreenPoint p : s.Screen) points.emplace_back(p.x, p.y);
  return points;
}

// --- the planes ---

// Every plane through its face's first vertex, its normal pointing away
// from the centroid; only the base's plane had to be turned round.
TEST(ComputePlanes, TurnsThePlanesOfTheInitialSolidOutwards) {
  InitSolid();
  ASSERT_EQ(TheSolid.FaceCount, 4);
  Vector4 c;
  Centroid(TheSolid, c);
  EXPECT_THAT(c, ElementsAre(-15, 135, 77.5, 0));
  const std::vector<double> expected[4] = {{0, 14000, 12000, -3240000},
                                           {-8400, -2800, 9600, -912000},
                                           {8400, -11200, 2400, 1032000},
                                           {0, 0, -24000, 1440000}};
  for (int i = 0; i < 4; ++i) EXPECT_THAT(TheSolid.Planes[i], ElementsAreArray(expected[i])) << "face " << i;
}

// Only the first three vertices give the plane: a face whose first three
// lie on a line gets no normal at all, whatever its fourth vertex, and so
// is never turned round and never faces the eye.
TEST(ComputePlanes, GivesAFaceWithCollinearFirstVerticesTheZeroPlane) {
  Solid s{};
  s.Vertices[0] = {10, 10, 10};
  s.Vertices[1] = {20, 20, 20};
  s.Vertices[2] = {40, 40, 40};
  s.Vertices[3] = {0, 100, 0};
  s.FaceCount = 1;
  s.Faces[0] = {{0, 1, 2, 3}, RED, false};
  ComputePlanes(s);
  EXPECT_THAT(s.Planes[0], ElementsAre(0, 0, 0, 0));
  EXPECT_FALSE(IsVisible(s, 0));
}

// --- the turn ---

// Row 3 and column 3 take no part: a point turns by the 3 x 3 block alone,
// a plane keeps its D, and the fourth component of a product is left alone.
TEST(TransformPlane, TurnsTheNormalLikeAPointAndKeepsD) {
  Matrix4 m;
  SetRotation(kStepAngle, m);
  m[0][3] = m[3][0] = m[3][3] = 99;  // would show if row or column 3 were used
  const double c = m[0][0], s = m[1][0];
  double x = 100, y = 180, z = 60;
  TransformPoint(x, y, z, m);
  EXPECT_DOUBLE_EQ(x, c * 100 - s * 180);
  EXPECT_DOUBLE_EQ(y, s * 100 + c * 180);
  EXPECT_EQ(z, 60);
  Vector4 plane = {100, 180, 60, -5};
  TransformPlane(plane, m);
  EXPECT_THAT(plane, ElementsAre(x, y, z, -5));
  Vector4 r = {0, 0, 0, 42};
  MulVector(plane, r, m);
  EXPECT_EQ(r[3], 42);
}

// The projected solid of every frame of one turn, frame 0 being the
// unturned solid, turned as the program turns it.
const std::vector<Solid>& frames_of_a_turn() {
  static const std::vector<Solid> frames = [] {
    InitSolid();
    SetRotation(kStepAngle, Rotation);
    std::vector<Solid> projected;
    for (int frame = 0; frame < kFramesPerTurn; ++frame) {
      projected.push_back(TheSolid);
      ProjectSolid(projected.back());
      TransformSolid(TheSolid, Rotation);
    }
    return projected;
  }();
  return frames;
}

// The frames, first to last, in which each face looks towards the eye; the
// base is always seen from below.
struct FrameSpan {
  int first, last;
};
const std::vector<FrameSpan> kVisibleFrames[4] = {
    {{139, 221}}, {{56, 159}}, {{0, 101}, {210, kFramesPerTurn - 1}}, {{0, kFramesPerTurn - 1}}};

TEST(IsVisible, ShowsEachFaceInItsFramesOfATurnAndNeverMoreThanThree) {
  const std::vector<Solid>& frames = frames_of_a_turn();
  for (int frame = 0; frame < kFramesPerTurn; ++frame) {
    int visible = 0;
    for (int i = 0; i < 4; ++i) {
      const bool expected = std::ranges::any_of(
          kVisibleFrames[i], [&](FrameSpan span) { return span.first <= frame && frame <= span.last; });
      EXPECT_EQ(frames[frame].Faces[i].Visible, expected) << "face " << i << ", frame " << frame;
      visible += frames[frame].Faces[i].Visible;
    }
    EXPECT_LE(visible, 3) << "frame " << frame;
  }
}

// The solid swings about the axis within these bounds and reaches each of
// them, below the prompt's rows 0 to 7.
TEST(ProjectSolid, KeepsTheSolidWithinItsBoundsOverATurn) {
  int left = 639, right = 0, top = 349, bottom = 0;
  for (const Solid& s : frames_of_a_turn()) {
    for (ScreenPoint p : s.Screen) {
      left = std::min<int>(left, p.x);
      right = std::max<int>(right, p.x);
      top = std::min<int>(top, p.y);
      bottom = std::max<int>(bottom, p.y);
    }
  }
  EXPECT_EQ(left, 94);
  EXPECT_EQ(right, 546);
  EXPECT_EQ(top, 4);
  EXPECT_EQ(bottom, 133);
}

// --- drawing ---

// Without faces nothing is computed and nothing drawn, though every face
// is marked visible; every vertex is still projected.
TEST(EmptySolid, ComputesNoPlanesAndDrawsNothing) {
  InitSolid();
  Solid s = TheSolid;
  s.FaceCount = 0;
  for (Vector4& plane : s.Planes) std::fill(std::begin(plane), std::end(plane), 7);
  for (Face& face : s.Faces) face.Visible = true;
  ComputePlanes(s);
  for (const Vector4& plane : s.Planes) EXPECT_THAT(plane, ElementsAre(7, 7, 7, 7));
  ProjectSolid(s);
  EXPECT_THAT(screen_of(s), ElementsAre(Pair(440, 45), Pair(545, 100), Pair(470, 125), Pair(374, 121)));
  EXPECT_THAT(drawing_calls(s), IsEmpty());
}

// One face drawn from given screen points: the calls FillFaces makes.
struct FillCase {
  const char* name;
  std::vector<ScreenPoint> screen;  // vertices 0 to 3
  std::string indices;
  bool visible;
  std::vector<std::string> calls;
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class FaceDrawing : public ::testing::TestWithParam<FillCase> {};

TEST_P(FaceDrawing, OutlinesAndFillsFromTheRoundedMean) {
  const FillCase& c = GetParam();
  Solid s{};
  std::copy(c.screen.begin(), c.screen.end(), s.Screen);
  s.FaceCount = 1;
  s.Faces[0] = {c.indices, LIGHTGREEN, c.visible};
  EXPECT_EQ(drawing_calls(s), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FaceDrawing,
    ::testing::Values(
        // every vertex counted once: (600 / 4, 502 / 4) = (150, 125.5), halves away from zero
        FillCase{"quadrilateral",
                 {{100, 100}, {200, 100}, {200, 151}, {100, 151}},
                 {1, 2, 3, 0},
                 true,
                 {"moveto 200 100", "lineto 200 151", "lineto 100 151", "lineto 100 100", "lineto 200 100",
                  "setfillstyle 1 10", "floodfill 150 126 15"}},
        // (301 / 3, 350 / 3) = (100.33, 116.67)
        FillCase{"triangle",
                 {{50, 100}, {151, 100}, {100, 150}, {0, 0}},
                 {0, 1, 2},
                 true,
                 {"moveto 50 100", "lineto 151 100", "lineto 100 150", "lineto 50 100", "setfillstyle 1 10",
                  "floodfill 100 117 15"}},
        // seen edge-on: the seed lies on the outline, so the face stays unfilled
        FillCase{"sliver",
                 {{100, 100}, {200, 100}, {150, 100}, {0, 0}},
                 {0, 1, 2},
                 true,
                 {"moveto 100 100", "lineto 200 100", "lineto 150 100", "lineto 100 100", "setfillstyle 1 10"}},
        FillCase{"hidden", {{50, 100}, {151, 100}, {100, 150}, {0, 0}}, {0, 1, 2}, false, {}}),
    CaseName{});

}  // namespace
}  // namespace rc::test
