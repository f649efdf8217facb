// pivotturn end to end: the real program, its dialogue typed from a key
// script, each cycle's pictures checked from the call trace.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using Quad = std::vector<std::pair<int, int>>;

const Quad kStart = {{300, 300}, {350, 300}, {350, 280}, {300, 280}};

// The four lines that draw a quadrilateral, V1 to V2 to V3 to V4 and back.
std::vector<std::string> quad_lines(const Quad& v) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < v.size(); ++i) {
    const auto [x1, y1] = v[i];
    const auto [x2, y2] = v[(i + 1) % v.size()];
    lines.push_back("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                    std::to_string(y2));
  }
  return lines;
}

// The drawing calls of each cycle, from its initgraph to its closegraph,
// with their times cut off.
std::vector<std::vector<std::string>> cycles_of(const std::string& trace_path) {
  std::vector<std::vector<std::string>> cycles;
  bool inside = false;
  for (const std::string& call : trace_calls(trace_path)) {
    if (call.starts_with("initgraph")) {
      cycles.emplace_back();
      inside = true;
    } else if (call == "closegraph") {
      inside = false;
    } else if (inside && (call.starts_with("line") || call.starts_with("outtextxy"))) {
      cycles.back().push_back(call);
    }
  }
  return cycles;
}

// What a cycle must draw: the centre's cross and its A, the starting
// rectangle, then the rectangle turned about the centre.
std::vector<std::string> cycle_calls(int cx, int cy, const Quad& turned) {
  std::vector<std::string> calls = {
      "line " + std::to_string(cx - 3) + " " + std::to_string(cy) + " " + std::to_string(cx + 3) + " " +
          std::to_string(cy),
      "line " + std::to_string(cx) + " " + std::to_string(cy - 3) + " " + std::to_string(cx) + " " +
          std::to_string(cy + 3),
      "outtextxy " + std::to_string(cx) + " " + std::to_string(cy - 12) + " \"A\""};
  for (const auto& l : quad_lines(kStart)) calls.push_back(l);
  for (const auto& l : quad_lines(turned)) calls.push_back(l);
  return calls;
}

struct TurnCase {
  const char* typed;  // the centre and the angle as typed, lines ended by {Enter}
  int cx, cy;
  Quad turned;
};

const TurnCase kTurns[] = {
    {"200 280{Enter}90{Enter}", 200, 280, {{220, 180}, {220, 130}, {200, 130}, {200, 180}}},
    // the two numbers of the centre on two lines
    {"200{Enter}280{Enter}45{Enter}", 200, 280, {{285, 223}, {320, 188}, {306, 174}, {271, 209}}},
    {"200 280{Enter}-90{Enter}", 200, 280, {{180, 380}, {180, 430}, {200, 430}, {200, 380}}},
    {"200 280{Enter}180{Enter}", 200, 280, {{100, 260}, {50, 260}, {50, 280}, {100, 280}}},
    // the centre in the middle of the rectangle
    {"325 290{Enter}90{Enter}", 325, 290, {{335, 315}, {335, 265}, {315, 265}, {315, 315}}},
    // a whole turn, or none, draws over the starting rectangle
    {"200 280{Enter}0{Enter}", 200, 280, kStart},
    {"200 280{Enter}360{Enter}", 200, 280, kStart},
};

// One run through every case, a cycle each; "yes" as well as "y" asks for
// another, and every cycle starts again from the same rectangle.
TEST(Run, TurnsTheRectangleAboutTheEnteredCentre) {
  std::string script;
  for (size_t i = 0; i < std::size(kTurns); ++i) {
    script += std::string(kTurns[i].typed) + "xx";
    script += i + 1 == std::size(kTurns) ? "n{Enter}" : i == 0 ? "yes{Enter}" : "y{Enter}";
  }
  const std::string trace = fresh_folder("pivotturn-turns") + "/trace.txt";
  const ProgramResult result = run_program("pivotturn", {"--headless", "--keys", script, "--trace", trace});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto cycles = cycles_of(trace);
  ASSERT_EQ(cycles.size(), std::size(kTurns));
  for (size_t i = 0; i < cycles.size(); ++i) {
    const TurnCase& c = kTurns[i];
    EXPECT_EQ(cycles[i], cycle_calls(c.cx, c.cy, c.turned)) << c.typed;
  }
}

// The mode handed to initgraph is the program's own variable: zero at the
// first start of graphics, then the mode that the start before chose.
TEST(Run, EachCycleHandsInitgraphTheModeTheLastStartLeft) {
  const std::string trace = fresh_folder("pivotturn-mode") + "/trace.txt";
  const std::string kCycle = "200 280{Enter}90{Enter}xx";
  const ProgramResult result = run_program(
      "pivotturn", {"--headless", "--keys", kCycle + "y{Enter}" + kCycle + "y{Enter}" + kCycle + "n{Enter}", "--trace", trace});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> starts;
  for (const std::string& call : trace_calls(trace))
    if (call.starts_with("initgraph ")) starts.push_back(call);
  const std::string kResult = "\"" RASTERCLASS_DRIVER_DIR "\" -> 9 2";
  EXPECT_THAT(starts, ::testing::ElementsAre("initgraph 0 0 " + kResult, "initgraph 0 2 " + kResult,
                                             "initgraph 0 2 " + kResult));
}

// An answer to the question whether to go again, typed as a line.
struct Answer {
  const char* name;
  const char* typed;
};

void PrintTo(const Answer& a, std::ostream* out) { *out << '"' << a.typed << '"'; }

// Only a line that begins with the lower-case y asks for another centre.
class EndingAnswer : public ::testing::TestWithParam<Answer> {};

TEST_P(EndingAnswer, EndsTheProgram) {
  const std::string trace = fresh_folder("pivotturn-answer") + "/trace.txt";
  const std::string typed = GetParam().typed;
  const ProgramResult result = run_program(
      "pivotturn", {"--headless", "--keys", "200 280{Enter}90{Enter}xx" + typed + "{Enter}", "--trace", trace});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(cycles_of(trace).size(), 1u);
  EXPECT_THAT(result.out,
              ::testing::EndsWith("Хотите ввести другие координаты цетра вращения(y/n)\n" + typed + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Answers, EndingAnswer,
                         ::testing::Values(Answer{"CapitalY", "Y"}, Answer{"No", "n"}, Answer{"EmptyLine", ""},
                                           Answer{"YNotFirst", "no y"}),
                         CaseName{});

// A function key gives two codes: the first key wait takes the zero, the
// second its scan code, so the turned picture is left at once.
TEST(Run, FunctionKeyAtTheFirstWaitAlsoPassesTheSecond) {
  const std::string trace = fresh_folder("pivotturn-f1") + "/trace.txt";
  const ProgramResult result =
      run_program("pivotturn", {"--headless", "--keys", "200 280{Enter}90{Enter}{F1}n{Enter}", "--trace", trace});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // the zero, the turned figure's four sides, then the scan code
  const std::vector<std::string> calls = trace_calls(trace);
  const auto zero = std::find(calls.begin(), calls.end(), "getch -> 0");
  ASSERT_GE(calls.end() - zero, 6);
  EXPECT_EQ(zero[1], "line 220 180 220 130");
  EXPECT_EQ(zero[5], "getch -> 59");
}

struct BadNumberCase {
  const char* name;
  const char* typed;
  const char* message;
};
void PrintTo(const BadNumberCase& c, std::ostream* out) { *out << c.typed; }

// The hint's own "200,280", letters, and a centre beyond 16 bits.
const BadNumberCase kBadNumbers[] = {
    {"CentreJoinedByAComma", "200,280{Enter}",
     "Runtime error 106: \"200,280\" is not a whole number; put blanks between numbers"},
    {"CentreInWords", "two hundred{Enter}", "Runtime error 106: \"two\" is not a whole number"},
    {"CentreBeyondSixteenBits", "40000 280{Enter}",
     "Runtime error 106: \"40000\" is not a whole number from -32768 to 32767"},
    {"AngleInWords", "200 280{Enter}ninety{Enter}",
     "Runtime error 106: \"ninety\" is not a number such as 45 or -12.5"},
};

class BadNumber : public ::testing::TestWithParam<BadNumberCase> {};

TEST_P(BadNumber, EndsWithRuntimeError106AndSaysWhatWasTyped) {
  const ProgramResult result = run_program("pivotturn", {"--headless", "--keys", GetParam().typed});
  EXPECT_EQ(result.exit_code, 106);
  EXPECT_THAT(result.err, ::testing::HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Numbers, BadNumber, ::testing::ValuesIn(kBadNumbers), CaseName{});

}  // namespace
}  // namespace rc::test
