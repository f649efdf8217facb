// stepturn end to end: the real program run headless, its step and answers
// typed from a key script, checked through the call trace: the figure of
// every frame, the order of the calls in a cycle, and how the key that
// stops the animation becomes the answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "image.h"
#include "support/case_names.h"
#include "support/pictures.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};
using Figure = std::array<Point, 4>;  // W1 to W4

void PrintTo(const Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

const Figure kStart = {{{300, 300}, {350, 200}, {400, 300}, {500, 220}}};

const char kStepPrompt[] = "Введите шаг поворота в градусах (1 градус наглядней)";
const char kQuestion[] = "Хотите еще раз увидеть(y/n)";

// The six line calls that draw a figure: the triangle W1 W2 W3, then from
// W4 to each of its corners.
std::vector<std::string> figure_lines(const Figure& w) {
  auto line = [](Point a, Point b) {
    return "line " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(b.x) + " " +
           std::to_string(b.y);
  };
  return {line(w[0], w[1]), line(w[1], w[2]), line(w[2], w[0]),
          line(w[3], w[0]), line(w[3], w[1]), line(w[3], w[2])};
}

int count_calls(const std::vector<std::string>& trace, const std::string& prefix) {
  return int(std::count_if(trace.begin(), trace.end(),
                           [&](const std::string& entry) { return call_of(entry).starts_with(prefix); }));
}

// Every figure drawn, in order: each run of line calls read back as its
// four vertices, and checked to be exactly the six lines of that figure.
std::vector<Figure> figures_of(const std::vector<std::string>& trace) {
  std::vector<std::vector<std::string>> drawings;
  bool in_drawing = false;
  for (const std::string& entry : trace) {
    const std::string call = call_of(entry);
    const bool is_line = call.starts_with("line ");
    if (is_line && !in_drawing) drawings.emplace_back();
    if (is_line) drawings.back().push_back(call);
    in_drawing = is_line;
  }
  std::vector<Figure> figures;
  for (const auto& drawing : drawings) {
    Figure w{};
    // the first four lines start at W1, W2, W3 and W4
    for (size_t i = 0; i < 4 && i < drawing.size(); ++i)
      std::sscanf(drawing[i].c_str(), "line %d %d", &w[i].x, &w[i].y);
    EXPECT_EQ(drawing, figure_lines(w)) << "drawing " << figures.size() + 1;
    figures.push_back(w);
  }
  return figures;
}

struct TracedRun {
  ProgramResult result;
  std::vector<std::string> trace;
};

TracedRun run_stepturn(const std::string& name, const std::string& keys) {
  const std::string folder = fresh_folder(name);
  TracedRun run;
  run.result = run_program("stepturn", {"--headless", "--keys", keys, "--trace", folder + "/trace.txt"});
  run.trace = trace_lines(folder + "/trace.txt");
  return run;
}

// One cycle's keys: the step and Enter, the key that starts the animation,
// then `stop` (the key that stops it and the rest of the answer's line),
// pressed half a second before the check that ends frame `frames`.
std::string cycle(const std::string& step, int frames, const std::string& stop) {
  return step + "{Enter}x{wait " + std::to_string(frames * 1000 - 500) + "}" + stop;
}

// --- the frames of a step ---

struct StepCase {
  const char* name;
  const char* step;
  std::vector<Figure> frames;  // after the starting figure
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << "step " << c.step; }

class StepFrames : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepFrames, TurnsTheFigureAboutTheCentreFrameByFrame) {
  const StepCase& c = GetParam();
  const TracedRun run = run_stepturn("stepturn-frames", cycle(c.step, int(c.frames.size()), "n{Enter}"));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  std::vector<Figure> expected = {kStart};
  expected.insert(expected.end(), c.frames.begin(), c.frames.end());
  EXPECT_EQ(figures_of(run.trace), expected);
}

// y grows downwards, so a positive step turns counter-clockwise on the screen.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepFrames,
    ::testing::Values(StepCase{"QuarterTurn", "90",
                               {{{{400, 300}, {300, 250}, {400, 200}, {320, 100}}},
                                {{{400, 200}, {350, 300}, {300, 200}, {200, 280}}},
                                {{{300, 200}, {400, 250}, {300, 300}, {380, 400}}},
                                kStart}},
                      StepCase{"OneDegree", "1", {{{{301, 301}, {349, 200}, {401, 299}, {499, 217}}}}},
                      StepCase{"OneDegreeBack", "-1", {{{{299, 299}, {351, 200}, {399, 301}, {501, 223}}}}},
                      // no range check: a step of 0 redraws the same figure
                      StepCase{"None", "0", {kStart, kStart}}),
    CaseName{});

// Every frame turns the rounded vertices of the one before, so after a full
// turn of 1-degree steps the figure has drifted and changed its shape.
TEST(Run, SmallStepsDriftFromTheStartAfterAFullTurn) {
  const TracedRun run = run_stepturn("stepturn-drift", cycle("1", 360, "n{Enter}"));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  const std::vector<Figure> figures = figures_of(run.trace);
  ASSERT_EQ(figures.size(), 1 + 360u);
  const Figure expected = {{{279, 260}, {306, 215}, {360, 321}, {496, 208}}};
  EXPECT_EQ(figures.back(), expected);
  EXPECT_NE(figures.back(), kStart);
}

// --- the cycle ---

// The whole trace of a cycle of two frames: the delay lies between turning
// the figure and showing it, the key is only polled, and graphics close
// right after the frame that saw it.
TEST(Run, RunsACycleInItsOrderWithOneSecondAFrame) {
  const TracedRun run = run_stepturn("stepturn-order", cycle("90", 2, "n{Enter}"));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  auto drawn = [](const char* time, const Figure& w) {
    std::vector<std::string> entries;
    for (const std::string& line : figure_lines(w)) entries.push_back(time + (" " + line));
    return entries;
  };
  std::vector<std::string> expected = {
      "0 cleartext",
      "0 writeline \"" + std::string(kStepPrompt) + "\"",
      "0 readreal -> 90",
      "0 readln",
      "0 initgraph 0 0 \"" RASTERCLASS_DRIVER_DIR "\" -> 9 2",
      "0 graphresult -> 0",
  };
  auto append = [&](const std::vector<std::string>& more) { expected.insert(expected.end(), more.begin(), more.end()); };
  append(drawn("0", kStart));
  append({"0 getch -> 120", "0 delay 1000", "1000 cleardevice"});
  append(drawn("1000", {{{400, 300}, {300, 250}, {400, 200}, {320, 100}}}));
  append({"1000 kbhit -> 0", "1000 delay 1000", "2000 cleardevice"});
  append(drawn("2000", {{{400, 200}, {350, 300}, {300, 200}, {200, 280}}}));
  append({"2000 kbhit -> 1", "2000 closegraph", "2000 writeline \"" + std::string(kQuestion) + "\"",
          "2000 readchar -> 110", "2000 readln"});
  EXPECT_EQ(run.trace, expected);
  EXPECT_EQ(run.result.out, std::string(kStepPrompt) + "\n90\n" + kQuestion + "\nn\n");
}

// The key that stops the animation stays waiting and is the first key of
// the answer's line; only a lower-case y as its first character runs again.
struct AnswerCase {
  const char* name;
  const char* stop;  // the stopping key and the rest of the answer's line
  int cycles;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << "answer " << c.stop; }

class StoppingKey : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(StoppingKey, IsTheFirstKeyOfTheAnswer) {
  const AnswerCase& c = GetParam();
  std::string keys = cycle("90", 2, c.stop);
  if (c.cycles == 2) keys += cycle("90", 1, "n{Enter}");
  const TracedRun run = run_stepturn("stepturn-answer", keys);
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(count_calls(run.trace, "writeline \"" + std::string(kStepPrompt)), c.cycles);
  EXPECT_EQ(count_calls(run.trace, "initgraph "), c.cycles);
  EXPECT_EQ(count_calls(run.trace, "closegraph"), c.cycles);
  EXPECT_EQ(count_calls(run.trace, "readchar "), c.cycles);
}

// The mode handed to initgraph is the program's own variable: zero at the
// first start of graphics, then the mode that the start before chose.
TEST(Run, EachCycleHandsInitgraphTheModeTheLastStartLeft) {
  const TracedRun run =
      run_stepturn("stepturn-mode", cycle("90", 1, "y{Enter}") + cycle("90", 1, "y{Enter}") + cycle("90", 1, "n{Enter}"));
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  std::vector<std::string> starts;
  for (const std::string& entry : run.trace)
    if (call_of(entry).starts_with("initgraph ")) starts.push_back(call_of(entry));
  const std::string kResult = "\"" RASTERCLASS_DRIVER_DIR "\" -> 9 2";
  EXPECT_THAT(starts, ::testing::ElementsAre("initgraph 0 0 " + kResult, "initgraph 0 2 " + kResult,
                                             "initgraph 0 2 " + kResult));
}

INSTANTIATE_TEST_SUITE_P(Answers, StoppingKey,
                         ::testing::Values(AnswerCase{"Y", "y{Enter}", 2}, AnswerCase{"Yes", "yes{Enter}", 2},
                                           AnswerCase{"CapitalY", "Y{Enter}", 1}, AnswerCase{"No", "n{Enter}", 1},
                                           AnswerCase{"Enter", "{Enter}", 1}),
                         CaseName{});

// Enter as the stopping key completes an empty answer at once: the program
// ends as soon as the question is written, without waiting for a key.
TEST(Run, EnterAsTheStoppingKeyEndsRightAfterTheQuestion) {
  const TracedRun run = run_stepturn("stepturn-enter", cycle("90", 1, "{Enter}"));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  ASSERT_GE(run.trace.size(), 3u);
  const std::vector<std::string> tail(run.trace.end() - 3, run.trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"1000 writeline \"" + std::string(kQuestion) + "\"",
                                            "1000 readchar -> 13", "1000 readln"}));
  EXPECT_THAT(run.result.out, EndsWith(std::string(kQuestion) + "\n\n"));
}

// A second cycle starts from the starting figure on a fresh screen and a
// cleared text screen, whatever the first one left.
TEST(Run, EveryCycleStartsAfreshFromTheStartingFigure) {
  const std::string folder = fresh_folder("stepturn-again");
  const std::string keys = cycle("90", 2, "y{Enter}") + cycle("90", 1, "n{Enter}");
  const ProgramResult result =
      run_program("stepturn", {"--headless", "--keys", keys, "--trace", folder + "/trace.txt", "--snapshot-dir", folder});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const Figure first = {{{400, 300}, {300, 250}, {400, 200}, {320, 100}}};
  const Figure second = {{{400, 200}, {350, 300}, {300, 200}, {200, 280}}};
  EXPECT_EQ(figures_of(trace_lines(folder + "/trace.txt")), (std::vector<Figure>{kStart, first, second, kStart, first}));
  // snapshots: each cycle's step input, starting figure and answer input, then the end
  constexpr int kPerCycle = 3, kStepInput = 1, kStartingFigure = 2;
  for (int shot : {kStepInput, kStartingFigure}) {
    const IndexedImage once = read_snapshot(folder, shot), again = read_snapshot(folder, shot + kPerCycle);
    EXPECT_EQ(again.width, once.width);
    EXPECT_TRUE(again.pixels == once.pixels) << "snapshot " << shot + kPerCycle << " differs from " << shot;
  }
}

// A function key gives two codes: getch takes the first, the second is
// already waiting at the first check, so exactly one frame runs.
TEST(Run, AFunctionKeyToStartRunsExactlyOneFrame) {
  const TracedRun run = run_stepturn("stepturn-function-key", "90{Enter}{F1}n{Enter}");
  ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(figures_of(run.trace).size(), 2u);
  EXPECT_EQ(count_calls(run.trace, "kbhit -> 1"), 1);
  EXPECT_EQ(count_calls(run.trace, "kbhit"), 1);
  EXPECT_EQ(count_calls(run.trace, "readchar -> 110"), 1);
}

// --- failures ---

// A step that cannot be read as a number.
struct BadStepCase {
  const char* name;
  const char* typed;
};

void PrintTo(const BadStepCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

// Letters, or two numbers joined by a comma, end the run before graphics start.
class BadStep : public ::testing::TestWithParam<BadStepCase> {};

TEST_P(BadStep, EndsWithRuntimeError106) {
  const TracedRun run = run_stepturn("stepturn-bad-step", std::string(GetParam().typed) + "{Enter}");
  EXPECT_EQ(run.result.exit_code, 106);
  EXPECT_THAT(run.result.err, HasSubstr("Runtime error 106"));
  EXPECT_EQ(count_calls(run.trace, "initgraph"), 0);
}

INSTANTIATE_TEST_SUITE_P(Numbers, BadStep,
                         ::testing::Values(BadStepCase{"Letters", "abc"}, BadStepCase{"DecimalComma", "1,5"}),
                         CaseName{});

}  // namespace
}  // namespace rc::test
