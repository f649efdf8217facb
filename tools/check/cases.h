// What the checker runs: the programs as programs.txt lists them, and each
// program's check cases, files of `key: value` lines beside the program
// (or in a teacher's folder), with the demo as the case `demo`.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "manifest.h"

namespace rc::check {

// One check case: a headless run with these keys, arguments and seed, in a
// fresh folder that holds copies of `files`.
struct Case {
  std::string name;
  std::string about;
  std::string keys;                // as --keys takes it, a file's as @ and its absolute path
  std::vector<std::string> args;
  std::vector<std::string> files;  // absolute paths
  int seed = 1;
};

// The program of that name, or null.
const Program* find_program(const std::vector<Program>& programs, const std::string& name);

// The program's demo as the case `demo`.
Case demo_case(const Program& program);

// The cases of the NAME.case files in `folder`, sorted by name (none when
// the folder is missing); an error names the file and line that are wrong.
std::vector<Case> read_cases(const std::string& folder, std::string* error);

// Everything a case's run depends on, as text: its keys, arguments, seed
// and the contents of its files; a cached result is good while it holds.
std::string case_fingerprint(const Case& check_case);

// A file's contents, empty when it cannot be read.
std::string read_text(const std::string& path);

}  // namespace rc::check
