// The checker from outside, as a teacher runs it: students' files built in
// place of a program's own and checked against the reference. Each test
// writes its submissions and its output into a folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"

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

// The number of the first differing call the checker names ("call 68 |
// student ..."), or 0. Read without <regex>, whose code GCC 12 warns of in
// a sanitized build.
int first_differing_call(const std::string& output) {
  const std::string kBefore = "call ", kAfter = " | student";
  for (size_t after = output.find(kAfter); after != std::string::npos; after = output.find(kAfter, after + 1)) {
    const size_t before = output.rfind(kBefore, after);
    if (before == std::string::npos) break;
    const std::string number = output.substr(before + kBefore.size(), after - before - kBefore.size());
    if (!number.empty() && std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::stoi(number);
  }
  return 0;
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
  write_submission(folder, "clipburst/clipburst.cpp",
                   {{"  Code[FlagOf(kTop)] = P.y < W[kTop] ? 1 : 0;\n  Code[FlagOf(kBottom)] = P.y > W[kBottom] ? 1 : 0;",
                     "  Code[FlagOf(kBottom)] = P.y < W[kTop] ? 1 : 0;\n  Code[FlagOf(kTop)] = P.y > W[kBottom] ? 1 : 0;"}});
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

// The words of a field, split at spaces.
std::vector<std::string> words_of(const std::string& field) {
  std::istringstream in(field);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The rows of exercises/exercises.txt, its columns found by the header's names.
std::vector<Exercise> listed_exercises() {
  std::istringstream lines(read_file(fs::path(kRoot) / "exercises" / "exercises.txt"));
  std::vector<std::string> columns;
  std::vector<Exercise> exercises;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '|');) {
      const auto first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
      fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
    }
    if (columns.empty()) {
      columns = fields;
      continue;
    }
    const auto field = [&](const std::string& name) {
      const auto at = std::find(columns.begin(), columns.end(), name) - columns.begin();
      return size_t(at) < fields.size() ? fields[at] : std::string();
    };
    exercises.push_back({field("name"), field("program"), words_of(field("files")), words_of(field("routines"))});
  }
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
