// Bad input end to end: every field of the dialogues, and the polygon
// file's numbers, given what a student may type or a file may hold by
// mistake. Each run ends with runtime error 106 naming what was read, with
// 125 where the typing ends, or as it would with good input: never with a
// crash, never hanging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "options.h"
#include "support/programs.h"
#include "support/trace.h"

namespace rc::test {
namespace {

using ::testing::HasSubstr;

// Program time enough for every run here; a run that hangs on its clock
// ends at it with 124, which no case expects.
const std::string kTimeLimitMs = "600000";

// What a field reads.
enum class Reads { Integer, Real, Answer };

// One field of a dialogue, or the polygon file's first number.
struct Field {
  const char* name;
  const char* program;
  Reads reads;
  const char* before;  // the input that leads to the field
  const char* value;   // a good value for it, on a line of its own
  const char* rest;    // the input after the field's line that ends the run normally
  bool from_file;      // polyfile's text.txt, rather than typed keys
};

void PrintTo(const Field& field, std::ostream* out) { *out << field.program << "'s " << field.name; }

const Field kFields[] = {
    {"EdgeCount", "polyfill", Reads::Integer, "", "1", "100\n100\n200\n200\nxxx", false},
    {"Coordinate", "polyfill", Reads::Integer, "1\n", "100", "100\n200\n200\nxxx", false},
    // the centre's second number on the next line, as the dialogue allows
    {"Centre", "pivotturn", Reads::Integer, "", "200", "280\n90\nxxn\n", false},
    {"Angle", "pivotturn", Reads::Real, "200 280\n", "90", "xxn\n", false},
    {"Answer", "pivotturn", Reads::Answer, "200 280\n90\nxx", "n", "", false},
    {"Step", "stepturn", Reads::Real, "", "1", "xxn\n", false},
    // the second x stops the turning and is the answer line's first character
    {"Answer", "stepturn", Reads::Answer, "1\nxx", "n", "", false},
    // the numbers the file lacks read as 0
    {"Number", "polyfile", Reads::Integer, "", "100", "", true},
};

// What a field makes of an input.
enum class Outcome {
  Taken,     // a value: the run goes on with it
  Skipped,   // nothing to read: the field reads the next line
  Rejected,  // runtime error 106
  Ended,     // the input ends here
};

struct Reading {
  Outcome outcome;
  const char* message = "";  // of runtime error 106, after its number
};

struct Input {
  const char* name;
  std::string text;
  Reading as_integer, as_real;
};

void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

const Reading kTaken{Outcome::Taken}, kSkipped{Outcome::Skipped};

// Line input holds 127 characters and drops the rest; a file's number is
// read whole. Either way the message shows the start of it and its length.
const std::string kLongLine = std::string(100000, '1') + "\n";

const Input kInputs[] = {
    {"Letters", "abc\n",
     {Outcome::Rejected, "\"abc\" is not a whole number\n"},
     {Outcome::Rejected, "\"abc\" is not a number such as 45 or -12.5\n"}},
    {"TwoNumbersJoinedByAComma", "200,280\n",
     {Outcome::Rejected, "\"200,280\" is not a whole number; put blanks between numbers\n"},
     {Outcome::Rejected, "\"200,280\" is not a number such as 45 or -12.5; put blanks between numbers\n"}},
    {"PlusAlone", "+\n",
     {Outcome::Rejected, "\"+\" is not a whole number\n"},
     {Outcome::Rejected, "\"+\" is not a number such as 45 or -12.5\n"}},
    {"MinusAlone", "-\n",
     {Outcome::Rejected, "\"-\" is not a whole number\n"},
     {Outcome::Rejected, "\"-\" is not a number such as 45 or -12.5\n"}},
    {"AboveSixteenBits", "40000\n", {Outcome::Rejected, "\"40000\" is not a whole number from -32768 to 32767\n"}, kTaken},
    {"BelowSixteenBits", "-32769\n", {Outcome::Rejected, "\"-32769\" is not a whole number from -32768 to 32767\n"},
     kTaken},
    {"BeyondTheReals", "1e400\n",
     {Outcome::Rejected, "\"1e400\" is not a whole number\n"},
     {Outcome::Rejected, "\"1e400\" is not a number from -1.7e308 to 1.7e308\n"}},
    // a real too small to hold reads as 0
    {"TooSmallForAReal", "1e-400\n", {Outcome::Rejected, "\"1e-400\" is not a whole number\n"}, kTaken},
    {"EmptyLines", "\n\n\n", kSkipped, kSkipped},
    // typed, none of them types a character; in a file each ends a number
    {"ControlCharacters", "\x01\x02\x03\x08\x1b\n", kSkipped, kSkipped},
    // typed, 127 ones are a real of 1.1e126
    {"LongLine", kLongLine, {Outcome::Rejected, "characters) is not a whole number from -32768 to 32767\n"}, kTaken},
    {"EndOfInput", "", {Outcome::Ended}, {Outcome::Ended}},
};

Reading reading(const Field& field, const Input& input) {
  switch (field.reads) {
    case Reads::Integer: return input.as_integer;
    case Reads::Real: return input.as_real;
    case Reads::Answer: break;
  }
  // an answer is the line's first character, or the line end of an empty line
  return input.text.empty() ? Reading{Outcome::Ended} : kTaken;
}

// The whole input of a run: what leads to the field, the field's line,
// and what follows it, all of it typed or all of it the file.
std::string input_for(const Field& field, const Input& input, Outcome outcome) {
  std::string text = field.before + input.text;
  if (outcome == Outcome::Skipped) text += std::string(field.value) + "\n";
  if (outcome != Outcome::Ended) text += field.rest;
  return text;
}

struct FieldRun {
  ProgramResult result;
  std::vector<std::string> trace;
};

// Runs the field's program on this input, headless, with its trace; the
// polygon file's input is text.txt and a key at the end.
FieldRun run_field(const Field& field, const std::string& input, const std::string& name) {
  const std::string folder = fresh_folder("bad-input-" + name);
  std::vector<std::string> args = {"--headless", "--time-limit", kTimeLimitMs, "--trace", folder + "/trace.txt"};
  std::string typed = input;
  if (field.from_file) {
    std::ofstream(folder + "/text.txt", std::ios::binary) << input;
    typed = "x";
  }
  const ProgramResult result = run_program(field.program, args, typed, folder);
  return {result, trace_lines(folder + "/trace.txt")};
}

class BadInput : public ::testing::TestWithParam<std::tuple<Field, Input>> {};

TEST_P(BadInput, EndsAsItsFieldReadsIt) {
  const auto& [field, input] = GetParam();
  const Reading expected = reading(field, input);
  const std::string name = std::string(field.program) + "-" + field.name + "-" + input.name;
  const FieldRun run = run_field(field, input_for(field, input, expected.outcome), name);
  switch (expected.outcome) {
    case Outcome::Rejected:
      EXPECT_EQ(run.result.exit_code, 106) << run.result.err;
      EXPECT_THAT(run.result.err, ::testing::StartsWith("Runtime error 106: "));
      EXPECT_THAT(run.result.err, ::testing::EndsWith(expected.message));
      break;
    case Outcome::Ended:
      // a file that ends early gives zeros for the rest; typing that ends leaves a key wait with no key
      if (field.from_file) {
        EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
      } else {
        EXPECT_EQ(run.result.exit_code, kExitNoKeysLeft) << run.result.err;
        EXPECT_THAT(run.result.err, HasSubstr("no key is left to press"));
      }
      break;
    case Outcome::Taken: EXPECT_EQ(run.result.exit_code, 0) << run.result.err; break;
    case Outcome::Skipped: {
      EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
      // the run calls what it calls with the good value alone, at the same times
      const FieldRun plain = run_field(field, input_for(field, Input{"", "", {}, {}}, Outcome::Skipped), name + "-plain");
      EXPECT_EQ(run.trace, plain.trace);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryField, BadInput, ::testing::Combine(::testing::ValuesIn(kFields), ::testing::ValuesIn(kInputs)),
                         [](const auto& info) {
                           const Field& field = std::get<0>(info.param);
                           return std::string(field.program) + "_" + field.name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace rc::test
