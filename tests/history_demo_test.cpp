// Keeping the history only watches a run: every demo, run with and without
// it, calls the same services at the same times, shows the same snapshots
// and ends with the same exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program_list.h"
#include "support/programs.h"

namespace rc {

// A program in a test's name and messages: by its name.
void PrintTo(const Program& program, std::ostream* out);

namespace test {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The demo's run, with these options, into a fresh folder for its files.
struct DemoRun {
  ProgramResult result;
  std::string folder;
};

DemoRun run_demo(const Program& program, const std::string& name, const std::vector<std::string>& options) {
  DemoRun run{{}, fresh_folder("history_demo_" + program.name + "_" + name)};
  std::vector<std::string> args = program.demo_arguments();
  args.insert(args.end(), {"--seed", "1"});
  for (const std::string& option : options) {
    // a file or folder option names one in the run's folder
    args.push_back(option);
    if (option == "--trace") args.push_back(run.folder + "/trace");
    if (option == "--snapshot-dir") args.push_back(run.folder + "/shots");
  }
  run.result = run_program(program.name, args);
  return run;
}

// The snapshots' file names, in order.
std::vector<std::string> snapshot_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/shots")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class DemoWithHistory : public ::testing::TestWithParam<Program> {};

// The history keeps the latest call in memory, which sends the pixels
// down the traced path even without a trace file: the snapshots of an
// untraced run are compared, and the traces of traced ones.
TEST_P(DemoWithHistory, CallsAndShowsTheSameAsWithout) {
  const DemoRun plain = run_demo(GetParam(), "plain", {"--trace", "--snapshot-dir"});
  const DemoRun untraced = run_demo(GetParam(), "untraced", {"--history", "--snapshot-dir"});
  const DemoRun traced = run_demo(GetParam(), "traced", {"--history", "--trace"});
  ASSERT_EQ(plain.result.exit_code, 0) << plain.result.err;
  for (const DemoRun* kept : {&untraced, &traced}) {
    EXPECT_EQ(kept->result.exit_code, plain.result.exit_code) << kept->result.err;
    EXPECT_EQ(kept->result.out, plain.result.out);
  }
  EXPECT_TRUE(contents(traced.folder + "/trace") == contents(plain.folder + "/trace")) << "the traces differ";
  const std::vector<std::string> shots = snapshot_names(plain.folder);
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(snapshot_names(untraced.folder), shots);
  for (const std::string& name : shots) {
    EXPECT_TRUE(contents(untraced.folder + "/shots/" + name) == contents(plain.folder + "/shots/" + name))
        << "snapshot " << name << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoWithHistory, ::testing::ValuesIn(listed_programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
}  // namespace test
}  // namespace rc
