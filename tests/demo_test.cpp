// The demo scripts and what ./lab run does with them where no window can open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/gif.h"
#include "support/programs.h"

extern char** environ;

namespace rc::test {
namespace {

const std::string kSource = RASTERCLASS_SOURCE_DIR;

const char* const kPrograms[] = {"rasterfill", "polyfill",  "polyfile",  "shapexform", "linexform", "pivotturn",
                                 "stepturn",   "wirespin",  "solidspin", "clipstep",   "clipburst"};

// Every demo walks its program through to the end, dialogues answered.
class Demo : public ::testing::TestWithParam<const char*> {};

TEST_P(Demo, RunsItsProgramToTheEnd) {
  const std::string program = GetParam();
  std::vector<std::string> args = {"--headless", "--keys", "@" + kSource + "/" + program + "/demo.keys"};
  if (program == "polyfile") args.push_back(kSource + "/polyfile/text.txt");
  const ProgramResult result = run_program(program, args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, Demo, ::testing::ValuesIn(kPrograms));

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
}  // namespace rc::test
