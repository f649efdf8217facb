// Every program started where graphics cannot start: on the terminal
// back-end, as without a display, initgraph reports that no graphics
// hardware was found. A program that checks graphresult says so in its own
// words and ends with 1; the others go on to their first drawing call,
// which ends the run with the graphics services' message and 1. A program
// that asks its questions first gets its answers from standard input,
// which the terminal echoes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/programs.h"

namespace rc::test {
namespace {

// What each kind of program ends with.
const std::string kEnglish = "Graphics error: Graphics hardware not detected\nPress any key to halt:";
const std::string kRussian = "Ошибка инициализации графики:Graphics hardware not detected\n";
const std::string kFirstDrawing = "BGI Error: Graphics not initialized (use InitGraph)\n";

struct StartCase {
  const char* program;
  std::vector<std::string> args;
  std::string input;     // standard input: the dialogue's answers, a key
  std::string dialogue;  // what the program wrote before graphics should start
  std::string message;   // what it wrote then
  int exit_code;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.program; }

const std::string kPolygonFile = std::string(RASTERCLASS_SOURCE_DIR) + "/polyfile/text.txt";

const StartCase kCases[] = {
    // rasterfill halts after a key
    {"rasterfill", {}, "x", "", kEnglish, 1},
    {"polyfill",
     {},
     "1\n100\n100\n200\n200\n",
     "Введите кол-во рёбер в фигуре\n1\n"
     "Введите координату x 1 ребра\n100\n"
     "Введите координату y 1 ребра\n100\n"
     "Введите координату x 1 ребра\n200\n"
     "Введите координату y 1 ребра\n200\n",
     kFirstDrawing,
     1},
    {"polyfile", {kPolygonFile}, "", "", kFirstDrawing, 1},
    {"shapexform", {}, "", "", kFirstDrawing, 1},
    {"pivotturn",
     {},
     "200 280\n90\n",
     "Введите координаты точки вокруг которой\n"
     "будет произведен поворот(вне фигуры)(наглядней - 200,280)\n200 280\n"
     "Введите угол поворота в градусах\n90\n",
     kRussian,
     1},
    {"linexform", {}, "", "", kFirstDrawing, 1},
    {"stepturn", {}, "90\n", "Введите шаг поворота в градусах (1 градус наглядней)\n90\n", kRussian, 1},
    {"wirespin", {}, "", "", kRussian, 1},
    {"solidspin", {}, "", "", kRussian, 1},
    {"clipburst", {}, "", "", kFirstDrawing, 1},
    {"clipstep", {}, "", "", kFirstDrawing, 1},
};

class WithoutGraphics : public ::testing::TestWithParam<StartCase> {};

TEST_P(WithoutGraphics, TakesTheStartFailurePath) {
  const StartCase& c = GetParam();
  std::vector<std::string> args = {"--backend", "terminal"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult result = run_program(c.program, args, c.input);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  EXPECT_EQ(result.out, c.dialogue + c.message);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, WithoutGraphics, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace rc::test
