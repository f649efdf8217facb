// The demo scripts and what ./lab run does with them where no window can open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program_list.h"
#include "support/gif.h"
#include "support/programs.h"

extern char** environ;

namespace rc {

// A program in a test's name and messages: by its name.
void PrintTo(const ListedProgram& program, std::ostream* out) { *out << program.name; }

namespace test {
namespace {

const std::string kSource = RASTERCLASS_SOURCE_DIR;

// Every demo walks its program through to the end, dialogues answered.
class Demo : public ::testing::TestWithParam<ListedProgram> {};

TEST_P(Demo, RunsItsProgramToTheEnd) {
  const ListedProgram& program = GetParam();
  const ProgramResult result = run_program(program.name, program.demo_arguments());
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, Demo, ::testing::ValuesIn(listed_programs()),
                         [](const ::testing::TestParamInfo<ListedProgram>& info) { return info.param.name; });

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

}  // namespace
}  // namespace test
}  // namespace rc
