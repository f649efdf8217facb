// The names of parameterised tests' cases, as gtest and ctest show them: a
// case named by its words, never by its number or its bytes.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace rc::test {

// A text as a test's name: gtest takes letters, digits and underscores
// alone, so each run of other characters between words becomes one
// underscore ("one end, inside" is one_end_inside).
inline std::string test_name_of(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

// The name generator (INSTANTIATE_TEST_SUITE_P's fourth argument) of a
// table whose cases carry their own `name`.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return test_name_of(info.param.name);
  }
};

// The name generator of a table whose cases run a `program` and carry
// their own `name`: the program's name first ("rasterfill_PromptsKey"), so
// that the program's name finds its cases.
struct ProgramCaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return test_name_of(std::string(info.param.program) + " " + info.param.name);
  }
};

}  // namespace rc::test
