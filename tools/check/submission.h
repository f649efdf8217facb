// A student's build of a program: the student's files taken in as copies
// (regular files only, never through a link), each compiled by the command
// that compiles the reference's file of the same name, and linked with the
// reference's other objects by the program's own link command, in the
// sandbox and under limits. A compile sees the system, the kit's headers
// and precompiled headers and the copies, read-only, and writes only its
// object folder; the link sees the objects and writes only the program.
#pragma once
#include <string>
#include <vector>

#include "kit.h"

namespace rc::check {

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
Build build_submission(const Kit& kit, const std::string& folder, const std::string& work);

}  // namespace rc::check
