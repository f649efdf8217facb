// The command line: the program's own optional argument, declared or not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options.h"
#include "program.h"
#include "support/case_names.h"

namespace rc::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Shared by the cases and the help tests, which pass its address; a null pointer in its place
// means that the program declares no argument.
const ProgramArgument kFileArgument{"FILE", "the polygon file to read"};

// Parses `args` after a program name, as main does; standard output and
// error are captured so that help and usage errors stay out of the log.
std::variant<Options, int> parse(std::vector<std::string> args, const ProgramArgument* argument,
                                 std::string* out = nullptr) {
  // The parser gets the argument vector in main's form, so a program name must fill the first
  // place; the help tests look for this same name in the usage line.
  args.insert(args.begin(), "polyfile");
  std::vector<char*> argv;
  // These pointers lead into the strings of `args`, the function's own copy, so the name has to be
  // inserted first: an insertion after this loop would move the strings and leave the pointers
  // dangling.
  for (auto& arg : args) argv.push_back(arg.data());
  // GoogleTest allows one capture per stream at a time, so both must be ended below before the
  // next call of parse starts them again.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto parsed = parse_options(static_cast<int>(argv.size()), argv.data(), argument);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Fetching the text is what ends the capture; the usage errors themselves are dropped.
  testing::internal::GetCapturedStderr();
  if (out) *out = printed;
  return parsed;
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  const ProgramArgument* argument;
  // Not compared when an exit code is expected, so the refused cases just put nullopt here.
  std::optional<std::string> expected;  // the argument read, when the parse succeeds
  int exit_code;                        // -1: the parse succeeds
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class ProgramArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ProgramArgumentTest, ReadsAtMostOneDeclaredArgument) {
  const ArgumentCase& c = GetParam();
  auto parsed = parse(c.args, c.argument);
  // The variant holds an exit code when the program should stop, and Options when it should go on.
  // Each ASSERT guards the std::get after it, which would throw on the other alternative.
  if (c.exit_code >= 0) {
    ASSERT_TRUE(std::holds_alternative<int>(parsed));
    EXPECT_EQ(std::get<int>(parsed), c.exit_code);
  } else {
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_EQ(std::get<Options>(parsed).argument, c.expected);
  }
}

// In AmongOptions the 3 belongs to --seed, so shape.txt is the one argument left; in
// AfterDoubleDash the bare -- ends the options, so --shape is read as a file name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramArgumentTest,
    ::testing::Values(
        ArgumentCase{"NoneGiven", {"--headless"}, &kFileArgument, std::nullopt, -1},
        ArgumentCase{"OneGiven", {"shape.txt"}, &kFileArgument, "shape.txt", -1},
        ArgumentCase{"AmongOptions", {"--seed", "3", "shape.txt", "--headless"}, &kFileArgument, "shape.txt", -1},
        ArgumentCase{"AfterDoubleDash", {"--headless", "--", "--shape"}, &kFileArgument, "--shape", -1},
        ArgumentCase{"TwoGiven", {"a.txt", "b.txt"}, &kFileArgument, std::nullopt, kExitUsage},
        ArgumentCase{"NotDeclared", {"shape.txt"}, nullptr, std::nullopt, kExitUsage},
        ArgumentCase{"NoneNotDeclared", {"--headless"}, nullptr, std::nullopt, -1}),
    CaseName{});

// The history of pictures: off unless asked for, its cap in whole MB
// within what a 32-bit build can address.
struct HistoryCase {
  const char* name;
  std::vector<std::string> args;
  bool history;
  // Compared only when the parse succeeds; the refused cases put 0 here.
  long history_mb;
  int exit_code;  // -1: the parse succeeds
};

void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }

class HistoryOptionTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryOptionTest, TurnsItOnAndSetsItsCap) {
  const HistoryCase& c = GetParam();
  // No argument is declared, so whatever these cases pass must be read as an option or its value.
  auto parsed = parse(c.args, nullptr);
  if (c.exit_code >= 0) {
    ASSERT_TRUE(std::holds_alternative<int>(parsed));
    EXPECT_EQ(std::get<int>(parsed), c.exit_code);
  } else {
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_EQ(std::get<Options>(parsed).history, c.history);
    EXPECT_EQ(std::get<Options>(parsed).history_mb, c.history_mb);
  }
}

// LargestCap shows that a cap alone does not turn the history on, and it ties kLargestHistoryMb to
// 4095. One more is refused: 4096 times 2^20 bytes is 2^32, just past the largest 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryOptionTest,
    ::testing::Values(HistoryCase{"OffByDefault", {"--headless"}, false, kDefaultHistoryMb, -1},
                      HistoryCase{"On", {"--history"}, true, kDefaultHistoryMb, -1},
                      HistoryCase{"Capped", {"--history", "--history-mb", "8"}, true, 8, -1},
                      HistoryCase{"LargestCap", {"--history-mb", "4095"}, false, kLargestHistoryMb, -1},
                      HistoryCase{"NoCap", {"--history-mb", "0"}, false, 0, kExitUsage},
                      HistoryCase{"CapPastFourGigabytes", {"--history-mb", "4096"}, false, 0, kExitUsage},
                      HistoryCase{"CapNotWhole", {"--history-mb", "1.5"}, false, 0, kExitUsage}),
    CaseName{});

// Help counts as a finished run, so parse gives the exit code 0 and not Options; std::get would
// throw if it gave Options.
TEST(ProgramArgumentHelp, NamesTheDeclaredArgument) {
  std::string help;
  EXPECT_EQ(std::get<int>(parse({"--help"}, &kFileArgument, &help)), 0);
  EXPECT_THAT(help, HasSubstr("It takes one optional argument, FILE;"));
  EXPECT_THAT(help, HasSubstr("Usage: polyfile [OPTIONS] [FILE]\n"));
  EXPECT_THAT(help, HasSubstr(kFileArgument.help));
  EXPECT_THAT(help, Not(HasSubstr("no arguments")));
}

TEST(ProgramArgumentHelp, SaysThereIsNoneWhenNotDeclared) {
  std::string help;
  EXPECT_EQ(std::get<int>(parse({"--help"}, nullptr, &help)), 0);
  EXPECT_THAT(help, HasSubstr("It takes no arguments of its own;"));
  EXPECT_THAT(help, HasSubstr("Usage: polyfile [OPTIONS]\n"));
  EXPECT_THAT(help, Not(HasSubstr("Positionals")));
}

}  // namespace
}  // namespace rc::test
