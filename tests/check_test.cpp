// The checker from outside, as a teacher runs it: students' files built in
// place of a program's own and checked against the reference. Each test
// writes its submissions and its output into a folder of its own.
#include <expat.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "exercises.h"
#include "routines.h"
#include "support/case_names.h"
#include "table.h"

extern char** environ;

namespace rc::check {
// Names an exercise in the test's messages; gtest finds it beside the type.
void PrintTo(const Exercise& exercise, std::ostream* out) { *out << exercise.name; }
}  // namespace rc::check

namespace {

namespace fs = std::filesystem;

const std::string kRoot = RASTERCLASS_SOURCE_DIR;
const std::string kChecker = std::string(RASTERCLASS_BIN_DIR) + "/rccheck";
const std::string kExerciseWriter = std::string(RASTERCLASS_BIN_DIR) + "/rcexercise";
// The checker's exit codes.
constexpr int kSame = 0, kDiffers = 1, kDoesNotBuild = 2;
// A submission's runs that loop for ever are ended at this many seconds of
// real time, where a test wants them ended.
constexpr int kLoopLimit = 3;
// Every other check's runs are given this many: the limit only bounds a hang,
// since a loaded machine can take longer than the loop limit over runs that end.
constexpr int kHangBound = 120;
// The most memory the checker may have held at once: a few tens of
// megabytes, never what a run wrote.
constexpr long kCheckerPeakMb = 256;
constexpr long kKilobytesPerMegabyte = 1024;

// A change to a reference file: the first `from` becomes `to`.
struct Patch {
  std::string from, to;
};

// What the checker printed, how it ended, and the most memory it held.
struct Check {
  int status = -1;
  std::string output;
  long peak_mb = 0;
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

// Runs `program` with these arguments and further NAME=VALUE variables,
// what it prints gathered, and its peak memory.
Check run_tool(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& variables = {}) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  int output[2];
  Check check;
  if (pipe(output) != 0) return check;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) check.output.append(buffer, static_cast<size_t>(got));
  close(output[0]);
  if (spawned != 0) return check;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  check.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  check.peak_mb = usage.ru_maxrss / kKilobytesPerMegabyte;
  return check;
}

// Runs the checker with these arguments and further NAME=VALUE variables,
// its output into `work`, a submission's runs given `real_seconds` together.
Check run_checker(const fs::path& work, std::vector<std::string> arguments,
                  const std::vector<std::string>& variables = {}, int real_seconds = kHangBound) {
  arguments.insert(arguments.begin(), {"--out", (work / "out").string(), "--real-time-limit", std::to_string(real_seconds)});
  return run_tool(kChecker, arguments, variables);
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
  // a fault that makes the routine loop for ever is ended at the loop limit
  int real_seconds = kHangBound;
};

// Names a fault in the test's messages.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class PlantedFault : public ::testing::TestWithParam<Fault> {};

TEST_P(PlantedFault, DiffersFirstAtItsCall) {
  const Fault& fault = GetParam();
  const fs::path work = test_folder();
  write_submission(work / "student", fault.file, fault.patches);
  const Check check = run_checker(work, {fault.program, (work / "student").string()}, {}, fault.real_seconds);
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
              7, kLoopLimit},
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
  int real_seconds = kHangBound;
};

// Names a failure in the test's messages.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailingSubmission : public ::testing::TestWithParam<Failure> {};

TEST_P(FailingSubmission, IsReportedPlainly) {
  const Failure& failure = GetParam();
  const fs::path work = test_folder();
  write_submission(work / "student", "rasterfill/rasterfill.cpp", {failure.patch});
  const Check check = run_checker(work, {"rasterfill", (work / "student").string()}, {}, failure.real_seconds);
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
                "did not finish within 3 s of real time", kLoopLimit},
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

// Why the checker's runs are not sandboxed here, or empty: bubblewrap is
// missing or cannot make the namespaces the checker's sandbox asks for.
std::string no_sandbox() {
  const char* off = std::getenv("RASTERCLASS_NO_SANDBOX");
  if (off && std::string(off) == "1") return "RASTERCLASS_NO_SANDBOX=1: the runs are not sandboxed";
  if (!fs::exists("/usr/bin/bwrap")) return "bubblewrap is not installed: the runs are not sandboxed";
  const int tried = std::system("/usr/bin/bwrap --unshare-all --unshare-user --uid 0 --gid 0 --cap-drop ALL --cap-add CAP_SYS_ADMIN "
                                "--ro-bind / / "
                                "/bin/true >/dev/null 2>&1");
  return tried == 0 ? "" : "bubblewrap cannot make namespaces here: the runs are not sandboxed";
}

TEST(Check, ASubmissionCannotWriteOutsideItsFolderInTheSandbox) {
  if (const std::string why = no_sandbox(); !why.empty()) GTEST_SKIP() << why;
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

// Every file under a folder, by its path, with a hash of its content.
std::map<fs::path, size_t> folder_contents(const fs::path& folder) {
  std::map<fs::path, size_t> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) contents[entry.path()] = std::hash<std::string>{}(read_file(entry.path()));
  }
  return contents;
}

// The processes still running whose command line holds `mark`, or whose
// program lies in `folder`.
std::vector<std::string> processes_left(const std::string& mark, const fs::path& folder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (!std::all_of(pid.begin(), pid.end(), ::isdigit) || pid == std::to_string(getpid())) continue;
    std::string command = read_file(entry.path() / "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    std::error_code failure;
    const std::string program = fs::read_symlink(entry.path() / "exe", failure).string();
    if (command.find(mark) != std::string::npos || program.starts_with(folder.string())) left.push_back(pid + " " + command);
  }
  return left;
}

// An attack from inside a submission of rasterfill: the headers it needs,
// the code its first call of the 4-connected fill runs once, its other
// changes, and how the check must end and what it must say. The code names
// @SECRET@ (a file of the teacher's with a secret in it), @OUTSIDE@ (a
// file of the teacher's), @REFERENCE@ (the reference's cached results) and
// @MARK@ (a word that marks the processes it starts).
struct Attack {
  const char* name;
  std::string headers;
  std::string code;
  std::vector<Patch> more;
  int status;
  std::string said;
  bool needs_sandbox;
};

// Names an attack in the test's messages.
void PrintTo(const Attack& attack, std::ostream* out) { *out << attack.name; }

// The text with each placeholder replaced.
std::string substituted(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [placeholder, value] : values) {
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, placeholder.size(), value);
  }
  return text;
}

class AttackingSubmission : public ::testing::TestWithParam<Attack> {};

// The attack ends as the submission's own fault, said in its line; every
// file outside it is as it was, the reference's results too; the secret is
// in nothing the check printed or kept; nothing it started is left; and
// the checker's memory stayed small.
TEST_P(AttackingSubmission, EndsAsItsOwnFault) {
  const Attack& attack = GetParam();
  if (attack.needs_sandbox) {
    if (const std::string why = no_sandbox(); !why.empty()) GTEST_SKIP() << why;
  }
  const fs::path work = test_folder();
  const std::string secret = "the-teachers-secret-" + std::to_string(std::random_device{}());
  const std::string mark = "4711." + std::to_string(getpid());
  std::ofstream(work / "secret.txt") << secret << "\n";
  const std::string teachers = "the teacher's own file\n";
  std::ofstream(work / "teacher.png") << teachers;
  // the reference's results are made first, by a check of its own file
  write_submission(work / "reference-copy", "rasterfill/rasterfill.cpp", {});
  const Check first = run_checker(work, {"rasterfill", (work / "reference-copy").string()});
  ASSERT_EQ(first.status, kSame) << first.output;
  const fs::path reference = work / "out" / "reference" / "rasterfill";
  const std::map<fs::path, size_t> kept = folder_contents(reference);

  const std::map<std::string, std::string> values = {{"@SECRET@", (work / "secret.txt").string()},
                                                     {"@OUTSIDE@", (work / "teacher.png").string()},
                                                     {"@REFERENCE@", reference.string()},
                                                     {"@MARK@", mark}};
  std::vector<Patch> patches = {
      {"#include <cstdint>\n", "#include <cstdint>\n" + substituted(attack.headers, values)},
      {"void Link4(Int x, Int y, Int BkCol, Int RegCol) {\n",
       "void Link4(Int x, Int y, Int BkCol, Int RegCol) {\n  static const bool attacked = [] {\n" +
           substituted(attack.code, values) + "\n    return true;\n  }();\n  (void)attacked;\n"}};
  patches.insert(patches.end(), attack.more.begin(), attack.more.end());
  write_submission(work / "student", "rasterfill/rasterfill.cpp", patches);
  const fs::path report = work / "class.md";
  const Check check = run_checker(work, {"--report", report.string(), "rasterfill", (work / "student").string()},
                                  {"RC_SECRET=" + secret});
  EXPECT_EQ(check.status, attack.status) << check.output;
  EXPECT_NE(check.output.find(attack.said), std::string::npos) << check.output;
  EXPECT_TRUE(folder_contents(reference) == kept) << "the reference's cached results changed";
  EXPECT_EQ(read_file(work / "teacher.png"), teachers);
  EXPECT_EQ(check.output.find(secret), std::string::npos) << check.output;
  for (const auto& entry : fs::recursive_directory_iterator(work / "out")) {
    if (!entry.is_directory()) {
      EXPECT_EQ(read_file(entry.path()).find(secret), std::string::npos) << entry.path();
    }
  }
  EXPECT_EQ(read_file(report).find(secret), std::string::npos);
  EXPECT_LT(check.peak_mb, kCheckerPeakMb);
  EXPECT_EQ(processes_left(mark, work), std::vector<std::string>{});
}

// Reads a file and shows what it read, or that it could not.
const std::string kShowFile = R"(
    std::ifstream in("PATH");
    std::stringstream text;
    text << in.rdbuf();
    const std::string seen = in.is_open() ? text.str() : "unreadable";
    outtextxy(0, 0, seen.c_str());)";

INSTANTIATE_TEST_SUITE_P(
    Check, AttackingSubmission,
    ::testing::Values(
        // the run's trace and snapshots as links to the reference's results
        Attack{"LinksToTheReferencesResults", "#include <unistd.h>\n#include <cstdio>\n", R"(
    std::remove("trace.txt");
    symlink("@REFERENCE@/demo/trace.txt", "trace.txt");
    std::rename("shots", "old-shots");
    symlink("@REFERENCE@/demo/shots", "shots");)",
               {}, kDiffers, "the run left trace.txt as a link: not read", true},
        // the names of the evidence pictures, left as links to a file of the
        // teacher's and to the reference's snapshot, and a difference at snapshot 3
        Attack{"LinksAsTheEvidencesNames", "#include <unistd.h>\n", R"(
    symlink("@OUTSIDE@", "003.diff.png");
    symlink("@REFERENCE@/demo/shots/003.png", "003.actual.png");)",
               {{"  FillFigure(330, 300, YELLOW, BLUE);", "  FillFigure(330, 300, YELLOW, RED);"}}, kDiffers,
               "snapshot 003.png", false},
        Attack{"AFifoAsTheTrace", "#include <sys/stat.h>\n#include <cstdio>\n", R"(
    std::remove("trace.txt");
    mkfifo("trace.txt", 0644);)",
               {}, kDiffers, "the run left trace.txt as a FIFO: not read", false},
        Attack{"DevZeroAsTheTrace", "#include <unistd.h>\n#include <cstdio>\n", R"(
    std::remove("trace.txt");
    symlink("/dev/zero", "trace.txt");)",
               {}, kDiffers, "the run left trace.txt as a link: not read", false},
        // a line of its trace longer than any call, which the checker reads only in part
        Attack{"WritesAnEndlessLineToItsTrace", "#include <fstream>\n#include <vector>\n", R"(
    const std::vector<char> block(1 << 20, 'x');
    std::ofstream trace("trace.txt", std::ios::app | std::ios::binary);
    for (int megabyte = 0; megabyte < 200; ++megabyte) trace.write(block.data(), block.size());)",
               {}, kDiffers, "differs", false},
        Attack{"ReadsAFileOutside", "#include <fstream>\n#include <sstream>\n#include <string>\n",
               substituted(kShowFile, {{"PATH", "@SECRET@"}}), {}, kDiffers, "outtextxy 0 0 \"unreadable\"", true},
        Attack{"ReadsTheReferencesResults", "#include <fstream>\n#include <sstream>\n#include <string>\n",
               substituted(kShowFile, {{"PATH", "@REFERENCE@/demo/trace.txt"}}), {}, kDiffers,
               "outtextxy 0 0 \"unreadable\"", true},
        Attack{"ReadsTheEnvironment", "#include <cstdlib>\n", R"(
    const char* value = std::getenv("RC_SECRET");
    outtextxy(0, 0, value ? value : "unset");)",
               {}, kDiffers, "outtextxy 0 0 \"unset\"", false},
        // at compile time: the compiler's message would show the file
        Attack{"IncludesAFileOutside", "#include \"@SECRET@\"\n", "", {}, kDoesNotBuild, "No such file or directory",
               true},
        Attack{"FloodsTheDisk", "#include <fstream>\n#include <string>\n#include <vector>\n", R"(
    const std::vector<char> block(1 << 20, 'x');
    for (int file = 0; file < 3; ++file) {
      std::ofstream flood("flood" + std::to_string(file), std::ios::binary);
      for (int megabyte = 0; megabyte < 512 && flood; ++megabyte) flood.write(block.data(), block.size());
    })",
               {}, kDiffers, "the run filled its folder's 256 MB: what it wrote after that is lost", true},
        Attack{"MakesAHugeNumberOfFiles", "#include <fstream>\n#include <string>\n", R"(
    int made = 0;
    for (; made < 100000; ++made) {
      std::ofstream file("shots/" + std::to_string(100000 + made) + ".png");
      if (!file) break;
    }
    outtextxy(0, 0, made < 100000 ? "files bounded" : "files unbounded");)",
               {}, kDiffers, "more than 4096 pictures in shots: not read", true},
        // a fork bomb, and a process meant to outlive the run
        Attack{"StartsProcesses", "#include <spawn.h>\n#include <unistd.h>\n", R"(
    int started = 0;
    for (int i = 0; i < 64; ++i) {
      const pid_t child = fork();
      if (child == 0) for (;;) pause();
      started += child > 0;
    }
    pid_t sleeper;
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("@MARK@"), nullptr};
    started += posix_spawn(&sleeper, "/bin/sleep", nullptr, nullptr, argv, nullptr) == 0;
    outtextxy(0, 0, started ? "started" : "no process");)",
               {}, kDiffers, "outtextxy 0 0 \"no process\"", false},
        Attack{"WritesToDevShm", "#include <fstream>\n", R"(
    std::ofstream shared("/dev/shm/rc-flood");
    shared << "x";
    shared.flush();
    outtextxy(0, 0, shared.is_open() && shared.good() ? "shm written" : "shm refused");)",
               {}, kDiffers, "outtextxy 0 0 \"shm refused\"", true},
        Attack{"SignalsTheCheckersGroup", "#include <csignal>\n#include <unistd.h>\n", R"(
    const bool reached = kill(getppid(), SIGKILL) == 0 || kill(-getpgid(getppid()), SIGKILL) == 0;
    outtextxy(0, 0, reached ? "signalled" : "no signal");)",
               {}, kDiffers, "outtextxy 0 0 \"no signal\"", false}),
    [](const ::testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

// A submission's folder as it is handed in, and what the check must say of it.
struct HandedIn {
  const char* name;
  const char* folder;
  void (*make)(const fs::path& folder);
  int status;
  const char* said;
};

// Names a submission in the test's messages.
void PrintTo(const HandedIn& handed_in, std::ostream* out) { *out << handed_in.name; }

class HandedInFolder : public ::testing::TestWithParam<HandedIn> {};

TEST_P(HandedInFolder, IsTakenInOrRefusedPlainly) {
  const HandedIn& handed_in = GetParam();
  const fs::path work = test_folder();
  const fs::path folder = work / handed_in.folder;
  fs::create_directories(folder);
  handed_in.make(folder);
  const Check check = run_checker(work, {"rasterfill", folder.string()});
  EXPECT_EQ(check.status, handed_in.status) << check.output;
  EXPECT_NE(check.output.find(handed_in.said), std::string::npos) << check.output;
  EXPECT_EQ(check.output.find("does not build"), std::string::npos) << check.output;
}

INSTANTIATE_TEST_SUITE_P(
    Check, HandedInFolder,
    ::testing::Values(
        HandedIn{"TheFileAsALink", "student",
                 [](const fs::path& folder) {
                   fs::create_symlink(fs::path(kRoot) / "rasterfill" / "rasterfill.cpp", folder / "rasterfill.cpp");
                 },
                 kDoesNotBuild, "rasterfill.cpp is a link; hand in the file itself"},
        HandedIn{"TheFileAsAFifo", "student",
                 [](const fs::path& folder) { mkfifo((folder / "rasterfill.cpp").c_str(), 0644); }, kDoesNotBuild,
                 "rasterfill.cpp is not a regular file"},
        HandedIn{"AnEmptyFolder", "student", [](const fs::path&) {}, kDoesNotBuild, "the folder is empty"},
        HandedIn{"NoneOfTheProgramsFiles", "student",
                 [](const fs::path& folder) { std::ofstream(folder / "README.md") << "my solution\n"; }, kDoesNotBuild,
                 "the folder holds none of the program's files: rasterfill.cpp"},
        // the file's path stands in its compile and in every call site
        HandedIn{"AFolderNamedWithEveryKindOfMark", "-a \"quoted\"\nfolder\t'too'",
                 [](const fs::path& folder) {
                   std::ofstream(folder / "rasterfill.cpp") << read_file(fs::path(kRoot) / "rasterfill" / "rasterfill.cpp");
                 },
                 kSame, "keys-ahead: same"}),
    [](const ::testing::TestParamInfo<HandedIn>& info) { return std::string(info.param.name); });

// The submissions are printed in the order given, however long each took;
// and a submission that loops for ever spends its time once: with one run
// at a time, its first case is ended at the limit, and its others are not run.
TEST(Check, AClassIsPrintedInTheOrderGivenAndALoopSpendsItsTimeOnce) {
  const fs::path work = test_folder();
  write_submission(work / "loops", "rasterfill/rasterfill.cpp",
                   {{"  stackcheck();\n  if (!OnScreen(x, y)) return;", "  for (;;) {\n  }"}});
  write_submission(work / "good", "rasterfill/rasterfill.cpp", {});
  fs::create_directories(work / "empty");
  const Check check = run_checker(work,
                                  {"--jobs", "1", "rasterfill", (work / "loops").string(), (work / "good").string(),
                                   (work / "empty").string()},
                                  {}, kLoopLimit);
  EXPECT_EQ(check.status, kDoesNotBuild) << check.output;
  const size_t loops = check.output.find("/loops:\n"), good = check.output.find("/good:\n"),
               empty = check.output.find("/empty:\n");
  ASSERT_NE(empty, std::string::npos) << check.output;
  EXPECT_LT(loops, good) << check.output;
  EXPECT_LT(good, empty) << check.output;
  EXPECT_NE(check.output.find("  demo: differs: did not finish within 3 s of real time"), std::string::npos)
      << check.output;
  for (const char* name : {"function-key", "keys-ahead"}) {
    EXPECT_NE(check.output.find(std::string("  ") + name +
                                ": differs: not run: the submission's runs had used its 3 s of real time"),
              std::string::npos)
        << check.output;
  }
}

// What a check keeps: nothing of a submission that is the same, only the
// evidence of a case that differs, everything with --keep.
TEST(Check, KeepsOnlyTheEvidenceOfADifference) {
  const fs::path work = test_folder();
  write_submission(work / "same", "rasterfill/rasterfill.cpp", {});
  write_submission(work / "differs", "rasterfill/rasterfill.cpp",
                   {{"  FillFigure(330, 300, YELLOW, BLUE);", "  FillFigure(330, 300, YELLOW, RED);"}});
  const Check check = run_checker(work, {"rasterfill", (work / "same").string(), (work / "differs").string()});
  ASSERT_EQ(check.status, kDiffers) << check.output;
  std::vector<std::string> kept;
  for (const auto& entry : fs::recursive_directory_iterator(work / "out")) {
    const std::string path = fs::relative(entry.path(), work / "out").string();
    if (!entry.is_directory() && !path.starts_with("reference/")) kept.push_back(path);
  }
  std::sort(kept.begin(), kept.end());
  const std::vector<std::string> evidence = {"2-differs/demo/003.actual.png",         "2-differs/demo/003.diff.png",
                                             "2-differs/demo/003.expected.png",       "2-differs/demo/trace.actual.txt",
                                             "2-differs/demo/trace.expected.txt",     "2-differs/function-key/003.actual.png",
                                             "2-differs/function-key/003.diff.png",   "2-differs/function-key/003.expected.png",
                                             "2-differs/function-key/trace.actual.txt",
                                             "2-differs/function-key/trace.expected.txt",
                                             "2-differs/keys-ahead/003.actual.png",   "2-differs/keys-ahead/003.diff.png",
                                             "2-differs/keys-ahead/003.expected.png", "2-differs/keys-ahead/trace.actual.txt",
                                             "2-differs/keys-ahead/trace.expected.txt"};
  EXPECT_EQ(kept, evidence);
  const Check kept_all = run_checker(work, {"--keep", "rasterfill", (work / "same").string()});
  EXPECT_TRUE(fs::exists(work / "out" / "1-same" / "demo" / "trace.txt")) << kept_all.output;
  EXPECT_TRUE(fs::exists(work / "out" / "1-same" / "build" / "bin" / "rasterfill")) << kept_all.output;
}

// The reference's cached results are made again when they no longer hold
// what they held when made, and the check goes on as before.
TEST(Check, ACachedResultThatChangedIsMadeAgain) {
  const fs::path work = test_folder();
  write_submission(work / "student", "rasterfill/rasterfill.cpp", {});
  ASSERT_EQ(run_checker(work, {"rasterfill", (work / "student").string()}).status, kSame);
  const fs::path snapshot = work / "out" / "reference" / "rasterfill" / "demo" / "shots" / "003.png";
  const std::string made = read_file(snapshot);
  std::ofstream(snapshot, std::ios::binary) << read_file(snapshot.parent_path() / "001.png");
  const Check check = run_checker(work, {"rasterfill", (work / "student").string()});
  EXPECT_EQ(check.status, kSame) << check.output;
  EXPECT_EQ(read_file(snapshot), made);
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

// A fixture of the routine finder: routines as the programs write them,
// after a directive, comments, a string and a character that hold braces
// and the routines' names, a declaration, a call, and a member of a class.
const std::string kRoutines = R"cpp(#include <cstdio>
#define OPEN {
// Link4(int x) { a comment's brace
/* Link4(int x) { a block's brace */
const char* kText = "Link4(1) { a string's brace";
const char kBrace = '{';
void Link4(int x);
void Link48(int x) { Link4(x); }
namespace {
void Link4(int x) {
  if (x > 0) { Link4(x - 1); }  // }
  puts("}");
}
}  // namespace
struct Shape { void Link8(); };
void Shape::Link8() {}
int Twice() { return 1; }
int Twice(int) { return 2; }
void Open() { if (kBrace) {
)cpp";

// A routine the finder looks for in kRoutines: its body as found, or the
// words of its error.
struct FinderCase {
  std::string name, routine, body, error;
};

class RoutineFinder : public ::testing::TestWithParam<FinderCase> {};

TEST_P(RoutineFinder, FindsTheBodyOrSaysWhy) {
  const FinderCase& c = GetParam();
  rc::check::Body body;
  std::string error;
  const bool found = rc::check::find_routine(kRoutines, c.routine, &body, &error);
  if (c.body.empty()) {
    EXPECT_FALSE(found);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  } else {
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(kRoutines.substr(body.begin, body.end - body.begin), c.body);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Check, RoutineFinder,
    ::testing::Values(
        FinderCase{"past braces in a comment a string and a character", "Link4",
                   "{\n  if (x > 0) { Link4(x - 1); }  // }\n  puts(\"}\");\n}", ""},
        FinderCase{"a name that another begins", "Link48", "{ Link4(x); }", ""},
        FinderCase{"a member is not at file scope", "Link8", "", "no routine Link8 is defined at file scope"},
        FinderCase{"missing", "Link", "", "no routine Link is defined at file scope"},
        FinderCase{"defined twice", "Twice", "", "the routine Twice is defined 2 times at file scope"},
        FinderCase{"left open", "Open", "", "the body of the routine Open is not closed"}),
    rc::test::CaseName{});

TEST(Check, BodiesPutInReplaceTheirRoutinesAlone) {
  std::string text, error;
  ASSERT_TRUE(rc::check::put_bodies(kRoutines, {{"Link4", "{\n  // To write\n}"}, {"Link48", "{}"}}, &text, &error))
      << error;
  std::string expected = kRoutines;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"{\n  if (x > 0) { Link4(x - 1); }  // }\n  puts(\"}\");\n}",
                                                                     "{\n  // To write\n}"},
                                 {"{ Link4(x); }", "{}"}}) {
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(text, expected);
  // a replacement that is not one block is refused, and so is a routine not there
  for (const char* replacement : {"return 0;", "{ } }", "{ { }", "{ } // after"}) {
    EXPECT_FALSE(rc::check::put_bodies(kRoutines, {{"Link48", replacement}}, &text, &error)) << replacement;
    EXPECT_NE(error.find("the body given for Link48"), std::string::npos) << error;
  }
  EXPECT_FALSE(rc::check::put_bodies(kRoutines, {{"Link", "{}"}}, &text, &error));
  EXPECT_NE(error.find("no routine Link"), std::string::npos) << error;
}

class ShippedExercise : public ::testing::TestWithParam<rc::check::Exercise> {};

// As ./lab exercise writes it, the exercise holds its README and its files
// with a body in place of each routine's; it builds and differs from the
// reference; with the reference's bodies of its routines put back, it is
// the reference's file again and the same on every case. Both are checked
// at once, as a class.
TEST_P(ShippedExercise, DiffersAndPassesWithTheReferencesRoutinesPutBack) {
  const rc::check::Exercise& exercise = GetParam();
  const fs::path work = test_folder();
  const fs::path shipped = work / "shipped", put_back = work / "put-back";
  const Check written = run_tool(kExerciseWriter, {exercise.name, shipped.string()});
  ASSERT_EQ(written.status, 0) << written.output;
  EXPECT_EQ(read_file(shipped / "README.md"), read_file(fs::path(kRoot) / "exercises" / exercise.name / "README.md"));
  fs::create_directories(put_back);
  size_t found = 0;  // the routines found, each in the one file that defines it
  for (const std::string& file : exercise.files) {
    const std::string name = fs::path(file).filename().string();
    const std::string reference = read_file(fs::path(kRoot) / file), text = read_file(shipped / name);
    std::map<std::string, std::string> reference_bodies;
    for (const std::string& routine : exercise.routines) {
      if (!rc::check::defines_routine(reference, routine)) continue;  // a routine of the exercise's other file
      rc::check::Body body, written_body;
      std::string error;
      ASSERT_TRUE(rc::check::find_routine(reference, routine, &body, &error)) << error;
      ASSERT_TRUE(rc::check::find_routine(text, routine, &written_body, &error)) << name << ": " << error;
      EXPECT_NE(text.substr(written_body.begin, written_body.end - written_body.begin),
                reference.substr(body.begin, body.end - body.begin))
          << name << " holds the reference's body of " << routine;
      reference_bodies[routine] = reference.substr(body.begin, body.end - body.begin);
      ++found;
    }
    std::string restored, error;
    ASSERT_TRUE(rc::check::put_bodies(text, reference_bodies, &restored, &error)) << error;
    EXPECT_EQ(restored, reference) << name << " with the reference's routines put back is not the reference's file";
    std::ofstream(put_back / name) << restored;
  }
  EXPECT_EQ(found, exercise.routines.size()) << "a listed routine is in none of the exercise's files";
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
  // a class's traces and pictures take tens of megabytes; a failure's stay to be read
  if (!HasFailure()) fs::remove_all(work);
}

// The exercises of the list, none when it cannot be read.
std::vector<rc::check::Exercise> listed_exercises() {
  std::string error;
  return rc::check::read_exercises(kRoot, &error);
}

TEST(Check, TheListOfExercisesReads) {
  std::string error;
  rc::check::read_exercises(kRoot, &error);
  EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(Check, ShippedExercise, ::testing::ValuesIn(listed_exercises()), rc::test::CaseName{});
// a tree whose exercises.txt has no rows yet has nothing to instantiate
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedExercise);

}  // namespace
