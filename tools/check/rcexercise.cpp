// rcexercise: writes an exercise into a folder, the files a student starts
// from and the exercise's README. ./lab exercise runs it.
//   rcexercise [--root ROOT] NAME DIR
// ROOT is the folder of the programs' files and exercises/: the sources'
// by default, the installed ones when the launcher runs it installed.
// Exit codes: 0 written, 1 a file could not be made or written, 64 bad
// arguments or no such exercise.
#include <iostream>
#include <string>

#include "exercises.h"

using namespace rc::check;

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArguments = 64;

}  // namespace

int main(int argc, char** argv) {
  std::string root = RASTERCLASS_ROOT;
  if (argc == 5 && std::string(argv[1]) == "--root") {
    root = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::cerr << "Usage: rcexercise [--root ROOT] NAME DIR: writes the exercise NAME into the folder DIR\n";
    return kBadArguments;
  }
  const std::string name = argv[1], folder = argv[2];
  std::string error;
  const std::vector<Exercise> exercises = read_exercises(root, &error);
  for (const Exercise& exercise : exercises) {
    if (exercise.name != name) continue;
    if (!write_exercise(root, exercise, folder, &error)) {
      std::cerr << "rcexercise: " << error << "\n";
      return kNotWritten;
    }
    return kWritten;
  }
  std::cerr << "rcexercise: " << (error.empty() ? "no exercise " + name : error) << "\n";
  return kBadArguments;
}
