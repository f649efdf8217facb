// solidspin end to end: the real program run headless, checked through the
// call trace (the first picture call by call, the pages and prompt colour
// of each picture, a whole turn) and the snapshot of the first picture;
// the keys that end the animation; and the start-up failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "image.h"
#include "screen.h"
#include "support/case_names.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::ElementsAre;

const char kPrompt[] = "НАЖМИТЕ ENTER";
constexpr int kFrameMs = 800;


// One picture, from its prompt to the page flip that ends it.
struct Picture {
  long ms;            // when its prompt was written
  int drawn_on;       // the active page at the prompt
  int prompt_colour;  // the colour in force at the prompt
  int shown;          // the page shown once it is complete
  std::vector<std::string> drawing;  // its outline and fill calls, without times
};

// Every picture of the trace, in order; each starts with the prompt.
std::vector<Picture> pictures_of(const std::vector<std::string>& trace) {
  std::vector<Picture> pictures;
  int active = 0, colour = WHITE;
  for (const std::string& entry : trace) {
    const std::string call = call_of(entry);
    std::sscanf(call.c_str(), "setactivepage %d", &active);
    std::sscanf(call.c_str(), "setcolor %d", &colour);
    if (call.starts_with("outtext ")) pictures.push_back({time_of(entry), active, colour, -1, {}});
    if (pictures.empty()) continue;
    std::sscanf(call.c_str(), "setvisualpage %d", &pictures.back().shown);
    for (const char* drawing : {"moveto ", "lineto ", "setfillstyle ", "floodfill "})
      if (call.starts_with(drawing)) pictures.back().drawing.push_back(call);
  }
  return pictures;
}

struct TracedRun {
  ProgramResult result;
  std::vector<std::string> trace;
  std::string folder;  // the snapshots
};

TracedRun run_solidspin(const std::string& name, const std::string& keys) {
  TracedRun run;
  run.folder = fresh_folder(name);
  run.result = run_program("solidspin", {"--headless", "--keys", keys, "--trace", run.folder + "/trace.txt",
                                         "--snapshot-dir", run.folder});
  run.trace = trace_lines(run.folder + "/trace.txt");
  return run;
}

// Enter, then the key that ends the animation pressed `ms` later.
std::string enter_then_key_after(long ms) { return "{Enter}{wait " + std::to_string(ms) + "}x"; }

// --- the first picture ---

// The unturned solid on page 1 while page 0 is shown: faces 2 and 3
// outlined and filled from the rounded means of their vertices, faces 0
// and 1 not drawn at all; then page 1 is shown and Enter is awaited.
TEST(Run, DrawsTheFirstPictureOnPageOneAndShowsIt) {
  const TracedRun run = run_solidspin("solidspin-first", "{Enter}x");
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  const std::vector<std::string> expected = {
      "0 detectgraph -> 9 2",
      "0 initgraph 9 1 \"" RASTERCLASS_DRIVER_DIR "\" -> 9 1",
      "0 graphresult -> 0",
      "0 setcolor 15",
      "0 setactivepage 1",
      "0 outtext \"" + std::string(kPrompt) + "\"",
      // face 2, magenta
      "0 moveto 440 45",
      "0 lineto 374 121",
      "0 lineto 545 100",
      "0 lineto 440 45",
      "0 setfillstyle 1 5",
      "0 floodfill 453 89 15",
      // face 3, blue
      "0 moveto 545 100",
      "0 lineto 470 125",
      "0 lineto 374 121",
      "0 lineto 545 100",
      "0 setfillstyle 1 1",
      "0 floodfill 463 115 15",
      "0 setactivepage 0",
      "0 setvisualpage 1",
      "0 readln",
  };
  ASSERT_GE(run.trace.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(run.trace.begin(), run.trace.begin() + expected.size()), expected);
}

// What the viewer sees while Enter is awaited: the white prompt at the top
// left and the two faces filled inside their white outlines.
TEST(Run, ShowsThePromptAndTheTwoFrontFacesUntilEnter) {
  const TracedRun run = run_solidspin("solidspin-snapshot", "{Enter}x");
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  const IndexedImage shot = read_snapshot(run.folder, 1);  // at the wait for Enter
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 350);
  std::set<int> colours(shot.pixels.begin(), shot.pixels.end());
  EXPECT_THAT(colours, ElementsAre(BLACK, BLUE, MAGENTA, WHITE));
  expect_filled_region(shot, 453, 89, MAGENTA, WHITE);
  expect_filled_region(shot, 463, 115, BLUE, WHITE);
  // the prompt: 13 characters of 8 x 8 from the top left corner
  constexpr int kPromptWidth = 13 * 8, kPromptHeight = 8;
  int prompt_pixels = 0;
  for (int y = 0; y < kPromptHeight; ++y)
    for (int x = 0; x < kPromptWidth; ++x) prompt_pixels += pixel(shot, x, y) == WHITE;
  EXPECT_GT(prompt_pixels, 0);
}

// --- the pages ---

struct PictureCase {
  long ms;
  int drawn_on, prompt_colour, shown;
  bool operator==(const PictureCase&) const = default;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
  *out << "{" << c.ms << " ms, drawn on " << c.drawn_on << ", prompt " << c.prompt_colour << ", shown " << c.shown
       << "}";
}

// The first frame after Enter is drawn on page 0 and never shown: the
// first picture stays until the second frame replaces it. From then on each
// frame goes to the hidden page, with the prompt in light cyan.
TEST(Run, DrawsEachFrameOnTheHiddenPageAfterTheFirst) {
  const TracedRun run = run_solidspin("solidspin-pages", enter_then_key_after(3000));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  std::vector<PictureCase> pages;
  for (const Picture& p : pictures_of(run.trace)) pages.push_back({p.ms, p.drawn_on, p.prompt_colour, p.shown});
  const std::vector<PictureCase> expected = {
      {0, 1, WHITE, 1},                       // the first picture
      {0, 0, LIGHTCYAN, 1},                   // frame 1, 1.5 degrees, never shown
      {kFrameMs, 0, LIGHTCYAN, 0},            // frame 2, 3 degrees
      {2 * kFrameMs, 1, LIGHTCYAN, 1},        // frame 3
      {3 * kFrameMs, 0, LIGHTCYAN, 0},        // frame 4
  };
  EXPECT_EQ(pages, expected);
}

// 240 frames of 1.5 degrees are a whole turn: the last draws exactly what
// the first picture drew, and the half turn something else.
TEST(Run, ComesBackToTheFirstPictureAfterAWholeTurn) {
  constexpr int kFramesPerTurn = 240;
  const TracedRun run = run_solidspin("solidspin-turn", enter_then_key_after(kFramesPerTurn * kFrameMs - kFrameMs / 2));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  const std::vector<Picture> pictures = pictures_of(run.trace);
  ASSERT_EQ(pictures.size(), 1u + kFramesPerTurn);
  EXPECT_EQ(pictures[kFramesPerTurn].drawing, pictures[0].drawing);
  EXPECT_NE(pictures[kFramesPerTurn / 2].drawing, pictures[0].drawing);
}

// --- the keys ---

struct KeyCase {
  const char* name;
  const char* keys;
  int frames;           // drawn after Enter
  bool turned_shown;    // whether a turned picture was ever shown
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.keys; }

class Key : public ::testing::TestWithParam<KeyCase> {};

// The key is polled once a frame, after the frame's pause, and left unread.
TEST_P(Key, EndsTheAnimationAfterTheFrameItArrivedIn) {
  const KeyCase& c = GetParam();
  const TracedRun run = run_solidspin("solidspin-keys", c.keys);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  const std::vector<Picture> pictures = pictures_of(run.trace);
  ASSERT_EQ(pictures.size(), 1u + c.frames);
  bool turned_shown = false;
  for (size_t i = 1; i < pictures.size(); ++i) turned_shown = turned_shown || pictures[i].shown == 0;
  EXPECT_EQ(turned_shown, c.turned_shown);
  const std::string end = std::to_string(c.frames * kFrameMs);
  ASSERT_GE(run.trace.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(run.trace.end() - 2, run.trace.end()),
              ElementsAre(end + " kbhit -> 1", end + " closegraph"));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Key,
    ::testing::Values(
        // waiting when the loop starts: one frame, never shown
        KeyCase{"WaitingAtTheStart", "{Enter}x", 1, false},
        // typed before Enter, the key belongs to the discarded line
        KeyCase{"TypedBeforeEnter", "x{Enter}{wait 1000}y", 2, true},
        // pressed during the second frame's pause
        KeyCase{"PressedInTheSecondFrame", "{Enter}{wait 1000}x", 2, true}),
    CaseName{});

}  // namespace
}  // namespace rc::test
