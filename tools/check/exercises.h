// The exercises as exercises/exercises.txt lists them, and the files a
// student starts from: each of the exercise's program files as the
// reference has it, but for the bodies of the routines it teaches, which
// come from exercises/NAME/ROUTINE.body (the body, braces included, and a
// line end that ends the file).
#pragma once
#include <string>
#include <vector>

namespace rc::check {

// An exercise of the list.
struct Exercise {
  std::string name;
  std::string program;
  std::vector<std::string> files;     // the student's, relative to the root
  std::vector<std::string> routines;  // those whose bodies the exercise replaces
};

// The exercises of ROOT/exercises/exercises.txt; an error names the line that is wrong.
std::vector<Exercise> read_exercises(const std::string& root, std::string* error);

// The exercise's file the student starts from, for `file` (one of its
// files): written to `text`; false with an error when a routine of the
// exercise is in none of its files, or in two, or has no body to put in.
bool exercise_file(const std::string& root, const Exercise& exercise, const std::string& file, std::string* text,
                   std::string* error);

// Writes the exercise into `folder`: its files under their base names, and
// its README.md; false with an error when one cannot be made or written.
bool write_exercise(const std::string& root, const Exercise& exercise, const std::string& folder, std::string* error);

}  // namespace rc::check
