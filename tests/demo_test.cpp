// Every demo script walks its program through to the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "program_list.h"
#include "support/programs.h"

namespace rc {

// A program in a test's name and messages: by its name.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

namespace test {
namespace {

// Every demo walks its program through to the end, dialogues answered.
class Demo : public ::testing::TestWithParam<Program> {};

TEST_P(Demo, RunsItsProgramToTheEnd) {
  const Program& program = GetParam();
  const ProgramResult result = run_program(program.name, program.demo_arguments());
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, Demo, ::testing::ValuesIn(listed_programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
}  // namespace test
}  // namespace rc
