// What ./lab run does with the demos where no window can open. These tests
// drive ./lab, which brings build/ up to date first, so they run one at a
// time (their own executable, under one lock), never two builds at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/gif.h"
#include "support/programs.h"

extern char** environ;

namespace rc::test {
namespace {

const std::string kSource = RASTERCLASS_SOURCE_DIR;

// The environment without the variables that name a display.
std::vector<char*> without_display() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) env.push_back(*e);
  }
  env.push_back(nullptr);
  return env;
}

// On a server or in CI, ./lab run records the demo and says where it went.
TEST(LabRun, WithoutADisplayRecordsTheDemo) {
  const std::string folder = fresh_folder("lab-run");
  const std::vector<char*> env = without_display();
  const ProgramResult result = run_command({kSource + "/lab", "run", "shapexform"}, env.data(), "", folder);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, ::testing::HasSubstr("out/shapexform/shapexform.gif"));
  Gif gif;
  std::string error;
  ASSERT_TRUE(read_gif(folder + "/out/shapexform/shapexform.gif", &gif, &error)) << error;
  // the twelve screens, two seconds each
  EXPECT_GE(gif.frames.size(), 12u);
  EXPECT_TRUE(std::filesystem::exists(folder + "/out/shapexform/012.png"));
}

// Which polygon ./lab run polyfile hands the program where no window can
// open: the one it ships with only where the user names no file and has no
// text.txt of their own. A polygon of the user's here is letters, so that
// polyfile stops on it with runtime error 106.
struct PolygonCase {
  const char* name;
  const char* file_here;  // a file of letters the folder holds, or nullptr
  std::vector<std::string> args;
  int exit_code;
};

void PrintTo(const PolygonCase& c, std::ostream* out) { *out << c.name; }

const std::string kPolyfileDemo = "@" + kSource + "/polyfile/demo.keys";
constexpr int kNotANumber = 106;

const PolygonCase kPolygonCases[] = {
    {"TheShippedOneWhereNoneIsHere", nullptr, {}, 0},
    {"TheOneHere", "text.txt", {}, kNotANumber},
    {"TheOneNamed", "mine.txt", {"mine.txt"}, kNotANumber},
    // the values of options are not a file named: the shipped one is taken
    {"TheShippedOneBesideOptions", nullptr, {"--headless", "--keys", kPolyfileDemo, "--seed", "3"}, 0},
};

class LabRunPolyfile : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(LabRunPolyfile, DrawsThePolygonItShould) {
  const PolygonCase& c = GetParam();
  const std::string folder = fresh_folder("lab-run-polyfile");
  if (c.file_here) std::ofstream(folder + "/" + c.file_here) << "abc\n";
  std::vector<std::string> command = {kSource + "/lab", "run", "polyfile"};
  command.insert(command.end(), c.args.begin(), c.args.end());
  const std::vector<char*> env = without_display();
  const ProgramResult result = run_command(command, env.data(), "", folder);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
  if (c.exit_code == kNotANumber) {
    EXPECT_THAT(result.err, ::testing::HasSubstr("\"abc\" is not a whole number"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LabRunPolyfile, ::testing::ValuesIn(kPolygonCases), CaseName{});

}  // namespace
}  // namespace rc::test
