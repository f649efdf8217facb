// The checker from outside, as a teacher runs it: students' files built in
// place of a program's own and checked against the reference. Each test
// writes its submissions and its output into a folder of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// A submission: a copy of the reference file (relative to the root) with the
// patches applied, in `folder`.
void write_submission(const fs::path& folder, const std::string& file, const std::vector<Patch>& patches) {
  std::ifstream in(fs::path(kRoot) / file);
  std::stringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  for (const Patch& patch : patches) {
    const auto at = source.find(patch.from);
    ASSERT_NE(at, std::string::npos) << file << " no longer holds: " << patch.from;
    source.replace(at, patch.from.size(), patch.to);
  }
  fs::create_directories(folder);
  std::ofstream(folder / fs::path(file).filename()) << source;
}

// Runs the checker with these arguments, its output into `work`.
Check run_checker(const fs::path& work, const std::vector<std::string>& arguments) {
  std::string command = "'" + kChecker + "' --out '" + (work / "out").string() + "' --real-time-limit " +
                        std::to_string(kRealTimeLimit);
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>&1";
  Check check;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) check.output.append(buffer, got);
  const int status = pclose(pipe);
  check.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return check;
}

// The number of the first differing call the checker names, or 0.
int first_differing_call(const std::string& output) {
  std::smatch match;
  return std::regex_search(output, match, std::regex("call ([0-9]+) [|] student")) ? std::stoi(match[1]) : 0;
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

// A planted fault and the call where the check must see it first.
struct Fault {
  const char* name;
  const char* program;
  const char* file;
  Patch patch;
  int first_call;
};

// Names a fault in the test's messages.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class PlantedFault : public ::testing::TestWithParam<Fault> {};

TEST_P(PlantedFault, DiffersFirstAtItsCall) {
  const Fault& fault = GetParam();
  const fs::path work = test_folder();
  write_submission(work / "student", fault.file, {fault.patch});
  const Check check = run_checker(work, {fault.program, (work / "student").string()});
  EXPECT_EQ(check.status, kDiffers) << check.output;
  EXPECT_EQ(first_differing_call(check.output), fault.first_call) << check.output;
  // the student's line is named from the student's own file
  EXPECT_NE(check.output.find("student/" + fs::path(fault.file).filename().string() + ":"), std::string::npos)
      << check.output;
}

INSTANTIATE_TEST_SUITE_P(
    Check, PlantedFault,
    ::testing::Values(
        Fault{"FourConnectedNeighbourOrder", "rasterfill", "rasterfill/rasterfill.cpp",
              {"  Link4(x - 1, y, BkCol, RegCol);\n  Link4(x + 1, y, BkCol, RegCol);",
               "  Link4(x + 1, y, BkCol, RegCol);\n  Link4(x - 1, y, BkCol, RegCol);"},
              770},
        Fault{"CrossingsLeftUnsorted", "polyfill", "polyfill/fills.cpp",
              {"  std::sort(Crossings.begin(), Crossings.end());", ""}, 68},
        Fault{"OutcodeBitSwapped", "clipburst", "clipburst/clipburst.cpp",
              {"  Code[FlagOf(kTop)] = P.y < W[kTop] ? 1 : 0;\n  Code[FlagOf(kBottom)] = P.y > W[kBottom] ? 1 : 0;",
               "  Code[FlagOf(kBottom)] = P.y < W[kTop] ? 1 : 0;\n  Code[FlagOf(kTop)] = P.y > W[kBottom] ? 1 : 0;"},
              7},
        Fault{"RotationAngleSignFlipped", "linexform", "linexform/linexform.cpp",
              {"  const double t = Radians(angle);", "  const double t = Radians(-angle);"}, 24},
        Fault{"ProjectionCentreRowOffByOne", "wirespin", "wirespin/wirespin.cpp",
              {"constexpr Int kCentreRow = 240;", "constexpr Int kCentreRow = 241;"}, 5}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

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
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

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

TEST(Check, BadArgumentsEndWith64) {
  const fs::path work = test_folder();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"noprogram", work.string()}, {"rasterfill", (work / "missing").string()}}) {
    EXPECT_EQ(run_checker(work, arguments).status, 64) << arguments.front();
  }
}

}  // namespace
