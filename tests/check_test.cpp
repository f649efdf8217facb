// The checker from outside, as a teacher runs it: students' files built in
// place of a program's own and checked against the reference. Each test
// writes its submissions and its output into a folder of its own.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "table.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = RASTERCLASS_SOURCE_DIR;
const std::string kChecker = std::string(RASTERCLASS_BIN_DIR) + "/rccheck";
// The checker's exit codes.
constexpr int kSame = 0, kDiffers = 1, kDoesNotBuild = 2;
// A student's run that hangs is given this many seconds of real time.
constexpr int kRealTimeLimit = 3;

// A change to a reference file: the first `from` becomes `to`.
struct Patch {
  std::string from, to;
};

// What the checker printed and how it ended.
struct Check {
  int status = -1;
  std::string output;
};

// The test's own folder, made afresh.
fs::path test_folder() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  const fs::path folder = fs::path(RASTERCLASS_BIN_DIR) / ".." / "check-tests" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return fs::absolute(folder).lexically_normal();
}

// A file's text, empty when it cannot be read.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A submission: a copy of the reference file (relative to the root) with the
// patches applied, in `folder`.
void write_submission(const fs::path& folder, const std::string& file, const std::vector<Patch>& patches) {
  std::string source = read_file(fs::path(kRoot) / file);
  for (const Patch& patch : patches) {
    const auto at = source.find(patch.from);
    ASSERT_NE(at, std::string::npos) << file << " no longer holds: " << patch.from;
    source.replace(at, patch.from.size(), patch.to);
  }
  fs::create_directories(folder);
  std::ofstream(folder / fs::path(file).filename()) << source;
}

// A word for the shell, quoted: its own quotes closed, escaped and reopened.
std::string shell_word(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the checker with these arguments, its output into `work`.
Check run_checker(const fs::path& work, const std::vector<std::string>& arguments) {
  std::string command = shell_word(kChecker) + " --out " + shell_word((work / "out").string()) +
                        " --real-time-limit " + std::to_string(kRealTimeLimit);
  for (const std::string& argument : arguments) command += " " + shell_word(argument);
  command += " 2>&1";
  Check check;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) check.output.append(buffer, got);
  const int status = pclose(pipe);
  check.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return check;
}

// What the checker says of one case of a single submission: its line,
// `NAME: same` or `NAME: differs: ...`, or empty when there is none.
std::string case_line(const std::string& output, const std::string& case_name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(case_name + ": ")) return line;
  }
  return "";
}

// The number of the first differing call a case's line names, or 0.
int first_differing_call(const std::string& line) {
  std::smatch match;
  return std::regex_search(line, match, std::regex("call ([0-9]+) [|] student")) ? std::stoi(match[1]) : 0;
}

// The file in which a case's line says the student's first differing call
// was made, or empty when the student's trace had ended.
fs::path student_call_file(const std::string& line) {
  std::smatch match;
  return std::regex_search(line, match, std::regex("[|] student `[^`]*` at ([^:]+):[0-9]+")) ? fs::path(match[1].str())
                                                                                         : fs::path();
}

TEST(Check, ReferenceFilesAsTheStudentsAreTheSameOnEveryCase) {
  const fs::path work = test_folder();
  write_submission(work / "student", "polyfill/fills.cpp", {});
  write_submission(work / "student", "polyfill/polyfill.cpp", {});
  const Check check = run_checker(work, {"polyfill", (work / "student").string()});
  EXPECT_EQ(check.status, kSame) << check.output;
  EXPECT_NE(check.output.find("demo: same"), std::string::npos) << check.output;
  EXPECT_EQ(check.output.find("differs"), std::string::npos) << check.output;
}

// A planted fault: a small edit to the reference's file that makes one
// named pitfall of an exercise, the case that must catch it, and the call
// at which that case's check must see it first.
struct Fault {
  const char* name;
  const char* program;
  const char* file;
  std::vector<Patch> patches;
  const char* check_case;
  int first_call;
};

// Names a fault in the test's messages.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class PlantedFault : public ::testing::TestWithParam<Fault> {};

TEST_P(PlantedFault, DiffersFirstAtItsCall) {
  const Fault& fault = GetParam();
  const fs::path work = test_folder();
  write_submission(work / "student", fault.file, fault.patches);
  const Check check = run_checker(work, {fault.program, (work / "student").string()});
  EXPECT_EQ(check.status, kDiffers) << check.output;
  const std::string line = case_line(check.output, fault.check_case);
  EXPECT_TRUE(line.starts_with(std::string(fault.check_case) + ": differs")) << check.output;
  EXPECT_EQ(first_differing_call(line), fault.first_call) << check.output;
  // a call made in the student's file is named from the student's copy
  // (by its path from the root when it lies inside it)
  const fs::path site = student_call_file(line), copy = work / "student" / fs::path(fault.file).filename();
  if (site.filename() == copy.filename()) {
    EXPECT_EQ((fs::path(kRoot) / site).lexically_normal(), copy) << line;
  }
  // a run's traces and pictures take tens of megabytes; a failure's stay to be read
  if (!HasFailure()) fs::remove_all(work);
}

// The edits that polyfill's exercises and polyfile's share: the same
// routines of polyfill/fills.cpp, checked on each program's own cases.
const Patch kCrossingsUnsorted{"  std::sort(Crossings.begin(), Crossings.end());", ""};
const Patch kZeroEndsTheCrossings{
    "for (int32_t k = 0; k < ActiveCount; ++k) Crossings[k] = roundint(ActiveEdges[k].CurX);",
    "for (int32_t k = 0; k < ActiveCount; ++k) {\n"
    "    Crossings[k] = roundint(ActiveEdges[k].CurX);\n"
    "    if (Crossings[k] == 0) {\n      Crossings.resize(k);\n      break;\n    }\n  }"};
const Patch kAlternatePairsOnly{"for (size_t k = 1; k < Crossings.size(); ++k) {",
                                "for (size_t k = 1; k < Crossings.size(); k += 2) {"};
const Patch kFirstToLastCrossing{
    "for (size_t k = 1; k < Crossings.size(); ++k) {\n"
    "    const long from = std::max(Crossings[k - 1], 0L), to = std::min(Crossings[k], long(kRightmost));",
    "if (!Crossings.empty()) {\n"
    "    const long from = std::max(Crossings.front(), 0L), to = std::min(Crossings.back(), long(kRightmost));"};
const Patch kLoneCrossingDrawn{
    "for (size_t k = 1; k < Crossings.size(); ++k) {",
    "if (Crossings.size() == 1 && Crossings[0] >= 0 && Crossings[0] <= kRightmost) putpixel(Crossings[0], y, FillColor);\n"
    "  for (size_t k = 1; k < Crossings.size(); ++k) {"};
const Patch kRunsNotCut{
    "const long from = std::max(Crossings[k - 1], 0L), to = std::min(Crossings[k], long(kRightmost));",
    "const long from = Crossings[k - 1], to = Crossings[k];"};
// clipburst's outcode with the flags of the top and bottom boundaries swapped
const Patch kOutcodeBitSwapped{
    "  Code[FlagOf(kTop)] = P.y < W[kTop] ? 1 : 0;\n  Code[FlagOf(kBottom)] = P.y > W[kBottom] ? 1 : 0;",
    "  Code[FlagOf(kBottom)] = P.y < W[kTop] ? 1 : 0;\n  Code[FlagOf(kTop)] = P.y > W[kBottom] ? 1 : 0;"};

// Every pitfall that an exercise's comments name has a fault here, a
// routine written with that pitfall, and a case that catches it; two
// faults that are no named pitfall come first. The pitfalls no
// case can show, since the program gives a case no input that reaches them:
//  - rasterfill-triangle, "do not sort the vertices": both triangles come
//    with their vertices in y order; "no divisor is zero": a test for one
//    changes nothing;
//  - rasterfill-fill4 and -fill8, the test for a pixel already RegCol: it
//    matters only when the fill's two colours are the same, never here;
//  - linexform-space, "Scale3D keeps the fractions": the program halves
//    whole coordinates into whole numbers, which rounding leaves alone;
//  - stepturn-step, the bracketing of the last column: the figure and the
//    centre are fixed, and no vertex lands within the last bit of a half
//    pixel at any step tried (every half degree from -360 to 360 for 120
//    frames, every multiple of 15 degrees to +-1800 until the frames repeat);
//  - wirespin-perspective, each product rounded before the centre is
//    added: no product lands on a half in a whole turn of wirespin;
//  - solidspin-backface, a face exactly edge-on, or of the plane
//    (0, 0, 0, 0): the solid has no such face in a whole turn;
//  - clipstep-midpoint, "SecondCode, not the code of B": the two part only
//    on a segment that passes a corner outside the window, which stays
//    invisible either way (7 million segments simulated, 2,000 seeds run);
//  - clipburst-outcodes, a flag, Sum or State left unset on some call: the
//    routine then reads what an uninitialised variable held, which is
//    undefined and no case can pin down.
INSTANTIATE_TEST_SUITE_P(
    Check, PlantedFault,
    ::testing::Values(
        // faults that are no named pitfall
        Fault{"RotationAngleSignFlipped", "linexform", "linexform/linexform.cpp",
              {{"  const double t = Radians(angle);", "  const double t = Radians(-angle);"}}, "demo", 24},
        Fault{"ProjectionCentreRowOffByOne", "wirespin", "wirespin/wirespin.cpp",
              {{"constexpr Int kCentreRow = 240;", "constexpr Int kCentreRow = 241;"}}, "demo", 5},
        // rasterfill-triangle: the bottom row is left to the outline
        Fault{"TriangleBottomRowDrawn", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"for (Int y = y1; y < y3; ++y)", "for (Int y = y1; y <= y3; ++y)"}}, "demo", 360},
        // rasterfill-triangle: integers, the product first, the quotient truncated toward zero
        Fault{"TriangleEdgeInReals", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"Int BeginX = x1 + (x3 - x1) * (y - y1) / (y3 - y1);",
                "Int BeginX = x1 + double(x3 - x1) * (y - y1) / (y3 - y1);"}},
              "demo", 12},
        Fault{"TriangleEdgeQuotientFirst", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"Int BeginX = x1 + (x3 - x1) * (y - y1) / (y3 - y1);",
                "Int BeginX = x1 + (x3 - x1) / (y3 - y1) * (y - y1);"}},
              "demo", 16},
        Fault{"TriangleEdgeQuotientRoundedDown", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"#include <cstdint>\n", "#include <cmath>\n#include <cstdint>\n"},
               {"Int BeginX = x1 + (x3 - x1) * (y - y1) / (y3 - y1);",
                "Int BeginX = x1 + Int(std::floor(double((x3 - x1) * (y - y1)) / (y3 - y1)));"}},
              "demo", 12},
        // rasterfill-triangle: BeginX may lie right of EndX
        Fault{"TriangleRowTurnedLeftToRight", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"line(BeginX, y, EndX, y);", "if (BeginX > EndX) line(EndX, y, BeginX, y);\n    else line(BeginX, y, EndX, y);"}},
              "demo", 12},
        // rasterfill-fill4 and -fill8: the order of the calls is the order of the pixels
        Fault{"FourConnectedNeighbourOrder", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"  Link4(x - 1, y, BkCol, RegCol);\n  Link4(x + 1, y, BkCol, RegCol);",
                "  Link4(x + 1, y, BkCol, RegCol);\n  Link4(x - 1, y, BkCol, RegCol);"}},
              "demo", 770},
        Fault{"EightConnectedRightColumnFirst", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"  Link8(x - 1, y, BkCol, RegCol);\n  Link8(x - 1, y - 1, BkCol, RegCol);\n  Link8(x - 1, y + 1, BkCol, RegCol);\n"
                "  // the right column in the same order\n"
                "  Link8(x + 1, y, BkCol, RegCol);\n  Link8(x + 1, y - 1, BkCol, RegCol);\n  Link8(x + 1, y + 1, BkCol, RegCol);",
                "  Link8(x + 1, y, BkCol, RegCol);\n  Link8(x + 1, y - 1, BkCol, RegCol);\n  Link8(x + 1, y + 1, BkCol, RegCol);\n"
                "  Link8(x - 1, y, BkCol, RegCol);\n  Link8(x - 1, y - 1, BkCol, RegCol);\n  Link8(x - 1, y + 1, BkCol, RegCol);"}},
              "demo", 5574},
        // rasterfill-spanfill: only the boundary and filled pixels stop a scan
        Fault{"SpanStoppedByAnyColour", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"while (x1 >= 0 && !StopsScan(x1, y, BndCol, RegCol))", "while (x1 >= 0 && getpixel(x1, y) == BLACK)"},
               {"while (x2 <= kRightmost && !StopsScan(x2, y, BndCol, RegCol))",
                "while (x2 <= kRightmost && getpixel(x2, y) == BLACK)"}},
              "demo", 129369},
        // rasterfill-spanfill: a run of one pixel is neither drawn nor continued from
        Fault{"SpanOfOnePixelDrawn", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"if (x2 <= x1) return;", "if (x2 < x1) return;"}}, "demo", 60557},
        // rasterfill-spanfill: a seed already filled still sets the colour
        Fault{"SpanFilledSeedReturnsAtOnce", "rasterfill", "rasterfill/rasterfill.cpp",
              {{"if (getpixel(x, y) == BndCol) return;\n  setcolor(RegCol);",
                "if (getpixel(x, y) == BndCol || getpixel(x, y) == RegCol) return;\n  setcolor(RegCol);"}},
              "demo", 10634},
        // polyfill-scanfill: the difference of two 16-bit coordinates needs 17 bits
        Fault{"SlopeFromSixteenBitDifferences", "polyfill", "polyfill/fills.cpp",
              {{"const int32_t dx = int32_t(e.x2) - e.x1, dy = int32_t(e.y2) - e.y1;",
                "const Int dx = e.x2 - e.x1, dy = e.y2 - e.y1;"}},
              "wide-wedge", 43},
        // polyfill-scanfill and polyfile-crossings: the crossings' pitfalls
        Fault{"CrossingsLeftUnsorted", "polyfill", "polyfill/fills.cpp", {kCrossingsUnsorted}, "demo", 68},
        Fault{"CrossingOnColumnZeroEndsTheList", "polyfill", "polyfill/fills.cpp", {kZeroEndsTheCrossings},
              "off-screen", 15768},
        Fault{"OnlyAlternatePairsJoined", "polyfill", "polyfill/fills.cpp", {kAlternatePairsOnly}, "demo", 68},
        // every inner crossing is set twice
        Fault{"RowFromFirstToLastCrossing", "polyfill", "polyfill/fills.cpp", {kFirstToLastCrossing}, "demo", 68},
        Fault{"LoneCrossingDrawn", "polyfill", "polyfill/fills.cpp", {kLoneCrossingDrawn}, "lone-edge", 19},
        Fault{"RunsNotCutToTheScreen", "polyfill", "polyfill/fills.cpp", {kRunsNotCut}, "off-screen", 16388},
        Fault{"PolyfileCrossingsLeftUnsorted", "polyfile", "polyfill/fills.cpp", {kCrossingsUnsorted}, "demo", 7},
        Fault{"PolyfileCrossingOnColumnZeroEndsTheList", "polyfile", "polyfill/fills.cpp", {kZeroEndsTheCrossings},
              "off-screen", 2206},
        Fault{"PolyfileOnlyAlternatePairsJoined", "polyfile", "polyfill/fills.cpp", {kAlternatePairsOnly}, "demo",
              9507},
        Fault{"PolyfileRowFromFirstToLastCrossing", "polyfile", "polyfill/fills.cpp", {kFirstToLastCrossing}, "demo",
              9507},
        Fault{"PolyfileLoneCrossingDrawn", "polyfile", "polyfill/fills.cpp", {kLoneCrossingDrawn}, "lone-edge", 6},
        Fault{"PolyfileRunsNotCutToTheScreen", "polyfile", "polyfill/fills.cpp", {kRunsNotCut}, "off-screen", 2437},
        // polyfill-scanfill: CurX by repeated addition, not afresh from the top end
        Fault{"CurXWorkedOutAfresh", "polyfill", "polyfill/fills.cpp",
              {{"void AdvanceEdges() {\n  int32_t kept = 0;",
                "void AdvanceEdges() {\n  static std::vector<ActiveEdge> tops;  // each edge as it joined the list\n"
                "  for (size_t k = tops.size(); k < size_t(ActiveCount); ++k) tops.push_back(ActiveEdges[k]);\n"
                "  int32_t kept = 0;"},
               {"    e.CurX = e.CurX + e.Slope;\n    ActiveEdges[kept++] = e;\n  }",
                "    e.CurX = tops[k].CurX + (tops[k].RowsLeft - e.RowsLeft) * e.Slope;\n    tops[kept] = tops[k];\n"
                "    ActiveEdges[kept++] = e;\n  }\n  tops.resize(kept);"}},
              "off-screen", 5072},
        // polyfill-linefill: a seed that bounds the fill is not drawn from
        Fault{"LineFillSeedsNotTested", "polyfill", "polyfill/fills.cpp",
              {{"if (!OnScreen(x, y) || Bounds(x, y, FillColor, BorderColor)) return;", "if (!OnScreen(x, y)) return;"},
               {"    LineFillNeighbour(i, y - 1, FillColor, BorderColor);\n    LineFillNeighbour(i, y + 1, FillColor, BorderColor);",
                "    LineFill(i, y - 1, FillColor, BorderColor);\n    LineFill(i, y + 1, FillColor, BorderColor);"}},
              "demo", 121085},
        // polyfill-linefill: each neighbour is tested just before its call, after the calls to its left
        Fault{"LineFillNeighboursTestedBeforeTheCalls", "polyfill", "polyfill/fills.cpp",
              {{"if (!OnScreen(x, y) || Bounds(x, y, FillColor, BorderColor)) return;", "if (!OnScreen(x, y)) return;"},
               {"  for (Int i = xl; i <= xr; ++i) {\n    LineFillNeighbour(i, y - 1, FillColor, BorderColor);\n"
                "    LineFillNeighbour(i, y + 1, FillColor, BorderColor);\n  }",
                "  std::vector<char> up, down;\n  for (Int i = xl; i <= xr; ++i) {\n"
                "    up.push_back(OnScreen(i, y - 1) && !Bounds(i, y - 1, FillColor, BorderColor));\n"
                "    down.push_back(OnScreen(i, y + 1) && !Bounds(i, y + 1, FillColor, BorderColor));\n  }\n"
                "  for (Int i = xl; i <= xr; ++i) {\n    if (up[i - xl]) LineFill(i, y - 1, FillColor, BorderColor);\n"
                "    if (down[i - xl]) LineFill(i, y + 1, FillColor, BorderColor);\n  }"}},
              "demo", 121381},
        // polyfill-linefill: a run of one pixel is drawn and continued from
        Fault{"LineFillRunOfOnePixelDropped", "polyfill", "polyfill/fills.cpp",
              {{"  setcolor(FillColor);\n  line(xl, y, xr, y);", "  if (xr <= xl) return;\n  setcolor(FillColor);\n  line(xl, y, xr, y);"}},
              "demo", 121377},
        // shapexform-plane and -space: with a point as a row the matrix is read by columns
        Fault{"PlaneMatrixReadByRows", "shapexform", "shapexform/shapexform.cpp",
              {{"ends[i][0] = x * m[0][0] + y * m[1][0] + m[2][0];\n    ends[i][1] = x * m[0][1] + y * m[1][1] + m[2][1];",
                "ends[i][0] = x * m[0][0] + y * m[0][1] + m[0][2];\n    ends[i][1] = x * m[1][0] + y * m[1][1] + m[1][2];"}},
              "demo", 28},
        Fault{"SpaceMatrixReadByRows", "shapexform", "shapexform/shapexform.cpp",
              {{"v[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];",
                "v[c] = x * m[c][0] + y * m[c][1] + z * m[c][2] + m[c][3];"}},
              "demo", 103},
        // shapexform-space: the transformed z recedes
        Fault{"UntransformedZRecedes", "shapexform", "shapexform/shapexform.cpp",
              {{"ends[i][0] = v[0] - v[2] * std::sin(kReceding);\n    ends[i][1] = v[1] + v[2] * std::sin(kReceding);",
                "ends[i][0] = v[0] - z * std::sin(kReceding);\n    ends[i][1] = v[1] + z * std::sin(kReceding);"}},
              "demo", 103},
        // linexform-plane: the transpose turns the other way
        Fault{"RotationMatrixForAColumn", "linexform", "linexform/linexform.cpp",
              {{"      {std::cos(t), std::sin(t), 0},\n      {-std::sin(t), std::cos(t), 0},\n      {0, 0, 1},",
                "      {std::cos(t), -std::sin(t), 0},\n      {std::sin(t), std::cos(t), 0},\n      {0, 0, 1},"}},
              "demo", 24},
        // pivotturn-pivot: the lecture's bracketing, the signs of the sines, x kept until y is worked out
        Fault{"PivotColumnAsOneMinusCos", "pivotturn", "pivotturn/pivotturn.cpp",
              {{"((-x) * std::cos(a) - y * std::sin(a)) + x", "x * (1 - std::cos(a)) - y * std::sin(a)"}}, "half-pixel",
              23},
        Fault{"PivotSinesSwapped", "pivotturn", "pivotturn/pivotturn.cpp",
              {{"{{{std::cos(a), std::sin(a),", "{{{std::cos(a), -std::sin(a),"},
               {"{-std::sin(a), std::cos(a),", "{std::sin(a), std::cos(a),"}},
              "demo", 21},
        Fault{"PivotXOverwrittenBeforeY", "pivotturn", "pivotturn/pivotturn.cpp",
              {{"const double v[3] = {double(p.x), double(p.y), 1};", "double v[3] = {double(p.x), double(p.y), 1};"},
               {"for (int k = 0; k < 3; ++k) r[j] = r[j] + PivotMatrix[j][k] * v[k];",
                "for (int k = 0; k < 3; ++k) r[j] = r[j] + PivotMatrix[j][k] * v[k];\n    v[j] = roundint(r[j]);"}},
              "demo", 21},
        // stepturn-step: the signs, x kept until y is worked out, no unrounded copy
        Fault{"StepSinesSwapped", "stepturn", "stepturn/stepturn.cpp",
              {{"{0, c, s,", "{0, c, -s,"}, {"{0, -s, c,", "{0, s, c,"}}, "demo", 16},
        Fault{"StepXOverwrittenBeforeY", "stepturn", "stepturn/stepturn.cpp",
              {{"const double v[4] = {1, double(w.x), double(w.y), 1};", "double v[4] = {1, double(w.x), double(w.y), 1};"},
               {"for (int k = 0; k < 4; ++k) r[j] += StepMatrix[j][k] * v[k];",
                "for (int k = 0; k < 4; ++k) r[j] += StepMatrix[j][k] * v[k];\n    v[j] = roundint(r[j]);"}},
              "demo", 16},
        Fault{"StepUnroundedCopyKept", "stepturn", "stepturn/stepturn.cpp",
              {{"#include <cstdint>\n", "#include <cstdint>\n#include <map>\n"},
               {"  const double v[4] = {1, double(w.x), double(w.y), 1};",
                "  static std::map<const Vertex*, std::pair<double, double>> exact;\n  double x = w.x, y = w.y;\n"
                "  const auto kept = exact.find(&w);\n"
                "  if (kept != exact.end() && roundint(kept->second.first) == w.x && roundint(kept->second.second) == w.y) {\n"
                "    x = kept->second.first;\n    y = kept->second.second;\n  }\n  const double v[4] = {1, x, y, 1};"},
               {"  w.x = Int(roundint(r[1]));", "  exact[&w] = {r[1], r[2]};\n  w.x = Int(roundint(r[1]));"}},
              "demo", 28},
        // wirespin-perspective: centre_row as given, which only solidspin's row shows; rows grow downwards
        Fault{"PerspectiveRowOfWirespinAlways", "solidspin", "wirespin/perspective.cpp",
              {{"sy = centre_row - roundint(z * k);", "sy = 240 - roundint(z * k);"}}, "demo", 7},
        Fault{"PerspectiveZAddedToTheRow", "wirespin", "wirespin/perspective.cpp",
              {{"sy = centre_row - roundint(z * k);", "sy = centre_row + roundint(z * k);"}}, "demo", 5},
        // solidspin-backface: the sight's fourth component is 0, so D takes no part
        Fault{"BackFaceSightWithD", "solidspin", "solidspin/solidspin.cpp",
              {{"const Vector4 sight = {p0.x - kEyeDistance, p0.y, p0.z, 0};",
                "const Vector4 sight = {p0.x - kEyeDistance, p0.y, p0.z, 1};"}},
              "demo", 13},
        // clipstep-midpoint: converged only below a pixel, strictly
        Fault{"SubdivisionStopsAtAPixel", "clipstep", "clipstep/clipstep.cpp",
              {{"std::fabs(A.x - B.x) < kConverged && std::fabs(A.y - B.y) < kConverged",
                "std::fabs(A.x - B.x) <= kConverged && std::fabs(A.y - B.y) <= kConverged"}},
              "pixel-bracket", 9},
        // clipstep-midpoint: the midpoint in reals, not rounded (rounded, the halving never ends)
        Fault{"MidpointRounded", "clipstep", "clipstep/clipstep.cpp",
              {{"Midpoint = {(A.x + B.x) / 2, (A.y + B.y) / 2};",
                "Midpoint = {double(roundint((A.x + B.x) / 2)), double(roundint((A.y + B.y) / 2))};"}},
              "demo", 1},
        // clipburst-outcodes: boundary i goes with flag FlagOf(i)
        Fault{"OutcodeBitSwapped", "clipburst", "clipburst/clipburst.cpp", {kOutcodeBitSwapped}, "demo", 7},
        // clipburst-outcodes: a point on a border line is inside (on the top one outside, the clipping never ends)
        Fault{"BorderLineOutside", "clipburst", "clipburst/clipburst.cpp",
              {{"Code[FlagOf(kTop)] = P.y < W[kTop] ? 1 : 0;", "Code[FlagOf(kTop)] = P.y <= W[kTop] ? 1 : 0;"}}, "demo",
              7},
        // clipburst-outcodes: Sum counts flags 1 to 4
        Fault{"SumLeavesOutTheLeftFlag", "clipburst", "clipburst/clipburst.cpp",
              {{"for (int j = 1; j <= kBoundaries; ++j) Sum += Code[j];", "for (int j = 1; j < kBoundaries; ++j) Sum += Code[j];"}},
              "demo", 21},
        // clipburst-outcodes: one slope from the ends as given serves every move
        Fault{"SlopeTakenAgainAfterAMove", "clipburst", "clipburst/clipburst.cpp",
              {{"    if (i == kLeft || i == kRight) {\n      P.y",
                "    if (Kind == kGeneral) m = static_cast<double>(Q.y - P.y) / static_cast<double>(Q.x - P.x);\n"
                "    if (i == kLeft || i == kRight) {\n      P.y"}},
              "demo", 25},
        // clipburst-outcodes: after a move the segment is classified again at the same boundary
        Fault{"MovesOnWithoutClassifyingAgain", "clipburst", "clipburst/clipburst.cpp",
              {{"      P.y = W[i];\n    }\n", "      P.y = W[i];\n    }\n    ++i;\n"}}, "demo", 7},
        // clipburst-outcodes: P is made the end beyond the boundary, exchanged with Q
        Fault{"OutsideEndMovedWithoutExchange", "clipburst", "clipburst/clipburst.cpp",
              {{"    if (PCode[j] == 0) {\n      const Point T = P;\n      P = Q;\n      Q = T;\n    }\n"
                "    if (i == kLeft || i == kRight) {\n"
                "      P.y = static_cast<Int>(roundint(P.y + static_cast<double>(W[i] - P.x) * m));\n      P.x = W[i];\n"
                "    } else if (Kind == kVertical) {\n      P.y = W[i];\n    } else {\n"
                "      P.x = static_cast<Int>(roundint(P.x + static_cast<double>(W[i] - P.y) / m));\n      P.y = W[i];\n    }",
                "    Point& E = PCode[j] == 0 ? Q : P;\n"
                "    if (i == kLeft || i == kRight) {\n"
                "      E.y = static_cast<Int>(roundint(E.y + static_cast<double>(W[i] - E.x) * m));\n      E.x = W[i];\n"
                "    } else if (Kind == kVertical) {\n      E.y = W[i];\n    } else {\n"
                "      E.x = static_cast<Int>(roundint(E.x + static_cast<double>(W[i] - E.y) / m));\n      E.y = W[i];\n    }"}},
              "demo", 11},
        // clipburst-outcodes: a vertical segment just takes P.y = W[i], with no slope
        Fault{"VerticalMovedBySlope", "clipburst", "clipburst/clipburst.cpp",
              {{"} else if (Kind == kVertical) {\n      P.y = W[i];\n    } else {", "} else {"}}, "vertical-cut", 177}),
    rc::test::ProgramCaseName{});

// Submissions that fail other than by drawing differently, and what the
// check must say of each.
struct Failure {
  const char* name;
  Patch patch;
  int status;
  const char* said;
};

// Names a failure in the test's messages.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailingSubmission : public ::testing::TestWithParam<Failure> {};

TEST_P(FailingSubmission, IsReportedPlainly) {
  const Failure& failure = GetParam();
  const fs::path work = test_folder();
  write_submission(work / "student", "rasterfill/rasterfill.cpp", {failure.patch});
  const Check check = run_checker(work, {"rasterfill", (work / "student").string()});
  EXPECT_EQ(check.status, failure.status) << check.output;
  EXPECT_NE(check.output.find(failure.said), std::string::npos) << check.output;
}

INSTANTIATE_TEST_SUITE_P(
    Check, FailingSubmission,
    ::testing::Values(
        // the compiler's message names the student's file
        Failure{"DoesNotCompile", {"  putpixel(x, y, RegCol);\n  delay(1);", "  putpixel(x, y, RegCol)\n  delay(1);"},
                kDoesNotBuild, "student/rasterfill.cpp:"},
        Failure{"LoopsForEver", {"  stackcheck();\n  if (!OnScreen(x, y)) return;", "  for (;;) {\n  }"}, kDiffers,
                "did not finish within 3 s of real time"},
        // painting nothing, the fill calls itself back and forth for ever
        Failure{"RecursesWithoutEnd", {"  putpixel(x, y, RegCol);\n  delay(1);\n  // left first", "  // left first"},
                kDiffers, "runtime error 202"},
        Failure{"Crashes", {"  stackcheck();\n  if (!OnScreen(x, y)) return;", "  *reinterpret_cast<volatile int*>(0) = x;"},
                kDiffers, "crashed: SIGSEGV"}),
    rc::test::CaseName{});

// The student's file is named to the compiler by its whole path, inside a
// string of C++: a folder named with quotes and a backslash still builds,
// and its call sites name it.
TEST(Check, AFolderNamedWithQuotesAndABackslashBuilds) {
  const fs::path work = test_folder();
  const fs::path folder = work / "a \"quoted\" \\ folder";
  write_submission(folder, "clipburst/clipburst.cpp", {kOutcodeBitSwapped});
  const Check check = run_checker(work, {"clipburst", folder.string()});
  EXPECT_EQ(check.status, kDiffers) << check.output;
  EXPECT_NE(check.output.find(folder.filename().string() + "/clipburst.cpp:"), std::string::npos) << check.output;
}

TEST(Check, ASubmissionCannotWriteOutsideItsFolderInTheSandbox) {
  if (!fs::exists("/usr/bin/bwrap")) GTEST_SKIP() << "bubblewrap is not installed: the runs are not sandboxed";
  const fs::path work = test_folder();
  const fs::path outside = work / "outside.txt";
  write_submission(work / "student", "rasterfill/rasterfill.cpp",
                   {{"#include <cstdint>\n", "#include <cstdint>\n#include <fstream>\n"},
                    {"  stackcheck();\n  if (!OnScreen(x, y)) return;",
                     "  std::ofstream(\"" + outside.string() + "\") << x;\n  stackcheck();\n  if (!OnScreen(x, y)) return;"}});
  const Check check = run_checker(work, {"rasterfill", (work / "student").string()});
  EXPECT_NE(check.output.find("sandboxed by bubblewrap"), std::string::npos) << check.output;
  EXPECT_FALSE(fs::exists(outside)) << check.output;
}

TEST(Check, AClassIsATableWithARowASubmission) {
  const fs::path work = test_folder();
  write_submission(work / "good", "rasterfill/rasterfill.cpp", {});
  write_submission(work / "broken", "rasterfill/rasterfill.cpp", {{"void Link4(", "void Link4("}, {"delay(1);", "delay(1)"}});
  const Check check = run_checker(work, {"--report", (work / "class.md").string(), "rasterfill",
                                         (work / "good").string(), (work / "broken").string()});
  EXPECT_EQ(check.status, kDoesNotBuild) << check.output;
  std::ifstream csv(work / "class.csv");
  std::stringstream table;
  table << csv.rdbuf();
  EXPECT_NE(table.str().find("\"" + (work / "good").string() + "\",\"built\",\"same\""), std::string::npos) << table.str();
  EXPECT_NE(table.str().find("\"" + (work / "broken").string() + "\",\"does not build\""), std::string::npos)
      << table.str();
}

// An element of an XML document as parsed back: its name, its attributes,
// its text and the elements inside it.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<XmlElement> children;
};

// The elements that enclose the one being parsed, outermost first.
using OpenElements = std::vector<XmlElement*>;

// The root element of an XML document, parsed by expat, which takes only a
// document well-formed to the standard: its bytes UTF-8 and its characters
// ones XML allows. On a fault, expat's message and line in *error.
XmlElement parse_xml(const std::string& text, std::string* error) {
  XmlElement document;  // the root is its only child
  OpenElements open = {&document};
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &open);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        OpenElements& open = *static_cast<OpenElements*>(data);
        XmlElement& element = open.back()->children.emplace_back();
        element.name = name;
        for (; *attributes; attributes += 2) element.attributes[attributes[0]] = attributes[1];
        open.push_back(&element);
      },
      [](void* data, const XML_Char*) { static_cast<OpenElements*>(data)->pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* part, int length) {
    static_cast<OpenElements*>(data)->back()->text.append(part, length);
  });
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
    *error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
             std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return document.children.empty() ? XmlElement{} : document.children.front();
}

// The elements of that name directly inside `parent`.
std::vector<const XmlElement*> children_named(const XmlElement& parent, const std::string& name) {
  std::vector<const XmlElement*> found;
  for (const XmlElement& child : parent.children) {
    if (child.name == name) found.push_back(&child);
  }
  return found;
}

// A link's destination with its %XX escapes decoded.
std::string percent_decoded(const std::string& url) {
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

// The line of `text` that begins with `start`, or empty.
std::string line_starting(const std::string& text, const std::string& start) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(start)) return line;
  }
  return "";
}

// A class of three polyfill submissions, checked once for the tests that
// read its reports: one the reference's own, one with its crossings left
// unsorted in a folder whose name holds Markdown's marks, one that does not
// build in a folder named with a control character and bytes that are no
// UTF-8 as well as XML's marks.
struct ReportedClass {
  fs::path work, reports, same, unsorted, broken;
  std::vector<std::string> cases;  // demo, then polyfill's prepared cases
  Check check;
};

// Checks the class the first time a test asks for it, in that test's folder
// (ctest runs each test in a process of its own, side by side).
const ReportedClass& reported_class() {
  static const ReportedClass reported = [] {
    ReportedClass c;
    c.work = test_folder();
    c.reports = c.work / "reports";
    fs::create_directories(c.reports);
    c.same = c.work / "same";
    c.unsorted = c.work / "a [marked] copy | *2*";
    c.broken = c.work / "bad\x01\xff\xc3 <&\"'>";
    write_submission(c.same, "polyfill/fills.cpp", {});
    write_submission(c.unsorted, "polyfill/fills.cpp", {kCrossingsUnsorted});
    write_submission(c.broken, "polyfill/fills.cpp", {{"putpixel(x, y, FillColor);", "putpixel(x, y, FillColor)"}});
    c.cases = {"demo"};
    std::vector<std::string> prepared;
    for (const auto& entry : fs::directory_iterator(fs::path(kRoot) / "polyfill" / "cases")) {
      if (entry.path().extension() == ".case") prepared.push_back(entry.path().stem().string());
    }
    std::sort(prepared.begin(), prepared.end());
    c.cases.insert(c.cases.end(), prepared.begin(), prepared.end());
    c.check = run_checker(c.work, {"--report", (c.reports / "class.md").string(), "--junit",
                                   (c.reports / "class.xml").string(), "polyfill", c.same.string(), c.unsorted.string(),
                                   c.broken.string()});
    return c;
  }();
  return reported;
}

// What the README's worked example says of the unsorted crossings' demo.
constexpr char kUnsortedDemoWords[] =
    "call 68: yours putpixel 101 100 15 at fills.cpp:113, the reference's putpixel 100 100 15; "
    "picture 022.png: 75,250 pixels differ, first at (100, 101)";

TEST(Check, AReportsCellSaysTheFirstDifferenceInWords) {
  const ReportedClass& c = reported_class();
  EXPECT_EQ(c.check.status, kDoesNotBuild) << c.check.output;
  const std::string csv = read_file(c.reports / "class.csv");
  const std::string row = line_starting(csv, "\"" + c.unsorted.string() + "\"");
  EXPECT_NE(row.find(",\"built\",\"" + std::string(kUnsortedDemoWords) + "; pictures: yours "), std::string::npos) << csv;
  // no-edges sorts no crossings, so it is the same
  EXPECT_NE(row.find(",\"same\","), std::string::npos) << row;
  const std::string markdown = read_file(c.reports / "class.md");
  EXPECT_NE(markdown.find("| " + std::string(kUnsortedDemoWords) + " ([yours]("), std::string::npos) << markdown;
}

TEST(Check, AReportLinksItsPicturesFromItsOwnFolder) {
  const ReportedClass& c = reported_class();
  const std::string markdown = read_file(c.reports / "class.md");
  const std::regex link("\\]\\(([^)]*)\\)");
  size_t links = 0;
  for (auto at = std::sregex_iterator(markdown.begin(), markdown.end(), link); at != std::sregex_iterator(); ++at) {
    const fs::path target = percent_decoded((*at)[1].str());
    EXPECT_TRUE(target.is_relative()) << target;
    EXPECT_TRUE(fs::is_regular_file(c.reports / target)) << target;
    ++links;
  }
  // the actual, expected and diff pictures of each case that differs
  EXPECT_GT(links, 0u) << markdown;
  EXPECT_EQ(links % 3, 0u) << markdown;
}

TEST(Check, AReportsTableKeepsItsColumnsWhateverItsFoldersAreNamed) {
  const ReportedClass& c = reported_class();
  const std::string markdown = read_file(c.reports / "class.md");
  // the header, the rule and a row a submission, each with a column a case after the folder and the build
  size_t rows = 0;
  std::istringstream lines(markdown);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("|")) continue;
    size_t bars = 0;
    for (size_t i = 0; i < line.size(); ++i) bars += line[i] == '|' && (i == 0 || line[i - 1] != '\\');
    EXPECT_EQ(bars, c.cases.size() + 3) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 5u) << markdown;
  // the names' bytes that are no text are shown, not written
  EXPECT_FALSE(std::any_of(markdown.begin(), markdown.end(), [](char b) { return b == '\x01' || b == '\xff'; }));
  EXPECT_NE(markdown.find("bad\\\\x01\\\\xFF\\\\xC3 \\<\\&\"'\\>"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("a \\[marked\\] copy \\| \\*2\\*"), std::string::npos) << markdown;
}

TEST(Check, JUnitHasASuiteASubmissionAndATestcaseACase) {
  const ReportedClass& c = reported_class();
  std::string error;
  const XmlElement root = parse_xml(read_file(c.reports / "class.xml"), &error);
  ASSERT_EQ(error, "") << read_file(c.reports / "class.xml");
  EXPECT_EQ(root.name, "testsuites");
  const std::vector<const XmlElement*> suites = children_named(root, "testsuite");
  ASSERT_EQ(suites.size(), 3u);
  // the name as given, a byte that is no text as \xNN
  const std::vector<std::string> names = {c.same.string(), c.unsorted.string(),
                                          (c.work / "bad\\x01\\xFF\\xC3 <&\"'>").string()};
  size_t tests = 0, failures = 0;
  for (size_t s = 0; s < suites.size(); ++s) {
    const XmlElement& suite = *suites[s];
    EXPECT_EQ(suite.attributes.at("name"), names[s]);
    const std::vector<const XmlElement*> cases = children_named(suite, "testcase");
    // the build, then the cases in the checker's order
    ASSERT_EQ(cases.size(), c.cases.size() + 1) << names[s];
    EXPECT_EQ(cases[0]->attributes.at("name"), "build");
    size_t failed = 0;
    for (size_t i = 1; i < cases.size(); ++i) {
      EXPECT_EQ(cases[i]->attributes.at("name"), c.cases[i - 1]);
      EXPECT_EQ(cases[i]->attributes.at("classname"), cases[0]->attributes.at("classname"));
      failed += children_named(*cases[i], "failure").size();
    }
    EXPECT_EQ(suite.attributes.at("tests"), std::to_string(cases.size()));
    EXPECT_EQ(suite.attributes.at("failures"), std::to_string(failed));
    tests += cases.size();
    failures += failed;
  }
  EXPECT_EQ(root.attributes.at("tests"), std::to_string(tests));
  EXPECT_EQ(root.attributes.at("failures"), std::to_string(failures));
  EXPECT_EQ(root.attributes.at("errors"), "1");
  // the same submission passes every test
  for (const XmlElement* test : children_named(*suites[0], "testcase")) {
    EXPECT_TRUE(test->children.empty()) << test->attributes.at("name");
  }
  // the unsorted one fails its demo with the first difference in words
  const XmlElement& demo = *children_named(*suites[1], "testcase")[1];
  ASSERT_EQ(children_named(demo, "failure").size(), 1u);
  const XmlElement& failure = *children_named(demo, "failure")[0];
  EXPECT_EQ(failure.attributes.at("message"), kUnsortedDemoWords);
  EXPECT_NE(failure.text.find("for (long x = from; x <= to; ++x) putpixel(x, y, FillColor);"), std::string::npos)
      << failure.text;
  // the one that does not build has the compiler's messages as its build's error, and runs no case
  const std::vector<const XmlElement*> broken = children_named(*suites[2], "testcase");
  ASSERT_EQ(children_named(*broken[0], "error").size(), 1u);
  EXPECT_NE(children_named(*broken[0], "error")[0]->text.find("error:"), std::string::npos);
  for (size_t i = 1; i < broken.size(); ++i) EXPECT_EQ(children_named(*broken[i], "skipped").size(), 1u);
}

TEST(Check, BadArgumentsEndWith64) {
  const fs::path work = test_folder();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"noprogram", work.string()}, {"rasterfill", (work / "missing").string()}}) {
    EXPECT_EQ(run_checker(work, arguments).status, 64) << arguments.front();
  }
}

// A prepared exercise, as exercises/exercises.txt lists it.
struct Exercise {
  std::string name, program;
  std::vector<std::string> files, routines;
};

// Names an exercise in the test's messages.
void PrintTo(const Exercise& exercise, std::ostream* out) { *out << exercise.name; }

// The rows of exercises/exercises.txt. A list that cannot be read stops
// the tests' registration: none of its exercises would be tested.
std::vector<Exercise> listed_exercises() {
  std::string error;
  std::vector<Exercise> exercises;
  for (rc::TableRow& row : rc::read_table((fs::path(kRoot) / "exercises" / "exercises.txt").string(), &error)) {
    exercises.push_back({row["name"], row["program"], rc::field_words(row["files"]), rc::field_words(row["routines"])});
  }
  if (!error.empty()) throw std::runtime_error(error);
  return exercises;
}

// Where `from` has its matching close: the index just past the `}` that
// closes the `{` at `from`, skipping comments, strings and characters.
size_t matching_brace(const std::string& text, size_t from) {
  int depth = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2) + 1;
    } else if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i) i += text[i] == '\\';
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

// The body of the routine `name` in `text`, from the `{` after its name at
// the start of its definition (a line that begins with the definition's
// words) to its matching `}`, as [begin, end); npos when there is none.
std::pair<size_t, size_t> routine_body(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name + "("); at != std::string::npos; at = text.find(name + "(", at + 1)) {
    const size_t line = text.rfind('\n', at) + 1;  // npos + 1 is the first line
    const bool named_alone = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
    if (!named_alone || line >= text.size() || std::isspace(static_cast<unsigned char>(text[line])) ||
        text[line] == '/' || text[line] == '#') {
      continue;
    }
    // past the parameters' parentheses, a definition opens its body and a
    // declaration ends
    int depth = 0;
    size_t i = at + name.size();
    for (; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) break;
    }
    const size_t open = text.find_first_of("{;", i);
    if (open == std::string::npos || text[open] == ';') continue;
    return {open, matching_brace(text, open)};
  }
  return {std::string::npos, std::string::npos};
}

class ShippedExercise : public ::testing::TestWithParam<Exercise> {};

// As shipped, the exercise builds and differs from the reference; with the
// reference's bodies of its routines put back, it is the reference's file
// again and the same on every case. Both are checked at once, as a class.
TEST_P(ShippedExercise, DiffersAndPassesWithTheReferencesRoutinesPutBack) {
  const Exercise& exercise = GetParam();
  const fs::path work = test_folder();
  const fs::path shipped = work / "shipped", put_back = work / "put-back";
  fs::create_directories(shipped);
  fs::create_directories(put_back);
  for (const std::string& file : exercise.files) {
    const std::string name = fs::path(file).filename().string();
    const std::string reference = read_file(fs::path(kRoot) / file);
    std::string text = read_file(fs::path(kRoot) / "exercises" / exercise.name / name);
    ASSERT_FALSE(text.empty()) << "exercises/" << exercise.name << "/" << name;
    std::ofstream(shipped / name) << text;
    for (const std::string& routine : exercise.routines) {
      const auto [begin, end] = routine_body(text, routine);
      const auto [reference_begin, reference_end] = routine_body(reference, routine);
      if (reference_begin == std::string::npos) continue;  // a routine of the exercise's other file
      ASSERT_NE(end, std::string::npos) << name << " has no body of " << routine;
      text.replace(begin, end - begin, reference, reference_begin, reference_end - reference_begin);
    }
    EXPECT_EQ(text, reference) << name << " with the reference's routines put back is not the reference's file";
    std::ofstream(put_back / name) << text;
  }
  const fs::path report = work / "class.md";
  const Check check = run_checker(work, {"--report", report.string(), exercise.program, shipped.string(), put_back.string()});
  EXPECT_EQ(check.status, kDiffers) << check.output;
  std::istringstream rows(read_file(fs::path(report).replace_extension(".csv")));
  std::string header, shipped_row, put_back_row;
  std::getline(rows, header);
  std::getline(rows, shipped_row);
  std::getline(rows, put_back_row);
  // a row: the folder, `built`, then a cell a case
  const auto row_all_same = [&](const fs::path& folder) {
    std::string row = "\"" + folder.string() + "\",\"built\"";
    for (auto cases = std::count(header.begin(), header.end(), ',') - 1; cases > 0; --cases) row += ",\"same\"";
    return row;
  };
  EXPECT_TRUE(shipped_row.starts_with("\"" + shipped.string() + "\",\"built\",")) << check.output;
  EXPECT_NE(shipped_row, row_all_same(shipped)) << "no case differs as shipped: " << check.output;
  EXPECT_EQ(put_back_row, row_all_same(put_back)) << check.output;
}

INSTANTIATE_TEST_SUITE_P(Check, ShippedExercise, ::testing::ValuesIn(listed_exercises()), rc::test::CaseName{});
// a tree whose exercises.txt has no rows yet has nothing to instantiate
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedExercise);

}  // namespace
