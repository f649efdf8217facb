// The checker from outside, as a teacher runs it: students' files built in
// place of a program's own and checked against the reference. Each test
// writes its submissions and its output into a folder of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kRoot = RASTERCLASS_SOURCE_DIR;
const std::string kChecker = std::string(RASTERCLASS_BIN_DIR) + "/rccheck";
// The checker's exit codes.
constexpr int kSame = 0, kDiffers = 1, kDoesNotBuild = 2;
// A submission's runs that hang are given this many seconds of real time.
constexpr int kRealTimeLimit = 3;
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

// Runs the checker with these arguments and further NAME=VALUE variables,
// its output into `work`.
Check run_checker(const fs::path& work, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& variables = {}) {
  std::vector<std::string> command = {kChecker, "--out", (work / "out").string(), "--real-time-limit",
                                      std::to_string(kRealTimeLimit)};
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
  const Check check = run_checker(work, {"--jobs", "1", "rasterfill", (work / "loops").string(),
                                         (work / "good").string(), (work / "empty").string()});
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

INSTANTIATE_TEST_SUITE_P(Check, ShippedExercise, ::testing::ValuesIn(listed_exercises()),
                         [](const ::testing::TestParamInfo<Exercise>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
// a tree whose exercises.txt has no rows yet has nothing to instantiate
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedExercise);

}  // namespace
