// A program as programs.txt lists it, its paths made absolute: what the
// build's list of the programs (program_list.h, for the tests and the
// benchmarks) holds and what the checker reads from the tree it checks.
#pragma once
#include <string>
#include <vector>

namespace rc {

struct Program {
  std::string name;               // its folder and its executable
  std::string demo;               // its demo's key script file
  std::vector<std::string> args;  // the arguments its demo runs with
  std::string cases;              // the folder of its check cases

  // The arguments of a headless run of the demo, as ./lab gallery makes it.
  std::vector<std::string> demo_arguments() const;
};

// The programs of ROOT/programs.txt, in its order; an error names the line
// that is wrong and gives none.
std::vector<Program> read_programs(const std::string& root, std::string* error);

}  // namespace rc
