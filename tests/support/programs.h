// Runs the real program executables, as a user would, for end-to-end tests.
#pragma once
#include <string>
#include <vector>

namespace rc::test {

struct ProgramResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs build/bin/<program> with these arguments, feeding `input` on
// standard input, and waits for it to end.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = "");

// A fresh empty folder under the system's temporary folder, for one test's files.
std::string fresh_folder(const std::string& name);

}  // namespace rc::test
