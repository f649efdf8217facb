// A student's build of a program: the student's files taken in as copies
// (regular files only, never through a link), each compiled by the command
// that compiles the reference's file of the same name, and linked with the
// reference's other objects by the program's own link command, in the
// sandbox and under limits. A compile sees the system, the kit's headers
// and precompiled headers and the copies, read-only, and writes only its
// object folder; the link sees the objects and writes only the program.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace rc::check {

// What the build of a program knows of it (build/check/PROGRAM.kit).
struct Kit {
  std::string build_dir;
  std::string executable;          // the reference's
  std::string plain;               // its twin without link-time optimisation
  std::string ninja;               // the build tool that knows the commands
  std::vector<std::string> files;  // relative to the root
  std::vector<std::string> link;   // the twin's link command, run in build_dir
  // the twin's compile command of each C++ file (absolute path), run in build_dir
  std::vector<std::pair<std::string, std::vector<std::string>>> compiles;
  // what a compile may read besides the system: the headers of the folders
  // the commands include from, and the precompiled headers
  std::vector<std::string> headers;
};

// Reads the program's kit from the build; an error says what is missing.
bool read_kit(const std::string& build_dir, const std::string& program, Kit* kit, std::string* error);

// The outcome of building a submission.
struct Build {
  bool built = false;
  std::string refused;                  // why the submission was not taken in: a link, none of the program's files
  std::string executable;               // the student's program, when built
  std::vector<std::string> replaced;    // the program's files the student's replaced, relative to the root
  std::string messages;                 // the compiler's or linker's, paths inside the student's folder
  std::string copies;                   // the folder of the checker's copies of the student's files, ending in '/'
  std::string folder;                   // the student's folder, whole, ending in '/'
};

// Builds the student's files of `folder` (those with the base name of one
// of the kit's C++ files) in `work`, a folder of the checker's own.
Build build_submission(const Kit& kit, const std::string& root, const std::string& folder, const std::string& work);

}  // namespace rc::check
