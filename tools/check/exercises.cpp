/*
 * Builds the files a student starts an exercise from: the reference's sources, with the exercise's
 * routines given their starting bodies. read_exercises turns the table of exercises into records,
 * and write_exercise lays one of them out in a folder, asking exercise_file for the text of each
 * file. No state is kept between calls, so sources and bodies are read from disk each time. A
 * failure leaves its reason in *error.
 */
#include "exercises.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "cases.h"
#include "routines.h"
#include "table.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// The body a student starts from for `routine`: its .body file, without the
// line end that ends the file.
bool starting_body(const std::string& root, const Exercise& exercise, const std::string& routine, std::string* body,
                   std::string* error) {
  const fs::path path = fs::path(root) / "exercises" / exercise.name / (routine + ".body");
  *body = read_text(path.string());
  // An empty file counts as unreadable; a body meant to be empty needs at least a line end, which
  // is then cut off below.
  if (body->empty()) {
    *error = "cannot read " + path.string() + ", the body of " + routine + " that the exercise starts from";
    return false;
  }
  // "\r\n" is tested first because it also ends with '\n', and taking off one character would
  // leave the '\r'. Just one line end goes: "a;\n\n" keeps its first.
  if (body->ends_with("\r\n")) body->resize(body->size() - 2);
  else if (body->ends_with('\n')) body->pop_back();
  return true;
}

}  // namespace

std::vector<Exercise> read_exercises(const std::string& root, std::string* error) {
  const std::string list = (fs::path(root) / "exercises" / "exercises.txt").string();
  std::vector<Exercise> exercises;
  for (TableRow& row : read_table(list, error)) {
    if (row["name"].empty() || row["program"].empty()) {
      *error = list + ": an exercise names itself and its program";
      return {};
    }
    exercises.push_back({row["name"], row["program"], field_words(row["files"]), field_words(row["routines"])});
  }
  return exercises;
}

bool exercise_file(const std::string& root, const Exercise& exercise, const std::string& file, std::string* text,
                   std::string* error) {
  // All the files are read, though one is wanted, because each routine must be found in exactly
  // one of them.
  std::map<std::string, std::string> references;  // each of the exercise's files as the reference has it
  for (const std::string& name : exercise.files) {
    references[name] = read_text((fs::path(root) / name).string());
    if (references[name].empty()) {
      *error = "cannot read " + name + ", a file of the exercise " + exercise.name;
      return false;
    }
  }
  if (!references.contains(file)) {
    *error = file + " is no file of the exercise " + exercise.name;
    return false;
  }
  std::map<std::string, std::string> bodies;
  for (const std::string& routine : exercise.routines) {
    std::vector<std::string> holders;
    for (const auto& [name, reference] : references) {
      if (defines_routine(reference, routine)) holders.push_back(name);
    }
    if (holders.size() != 1) {
      *error = "the routine " + routine + " of the exercise " + exercise.name + " is defined in " +
               (holders.empty() ? "none" : "more than one") + " of its files";
      return false;
    }
    // A routine held by another file gets no entry in `bodies`: the && stops before
    // bodies[routine] would create one.
    if (holders.front() == file && !starting_body(root, exercise, routine, &bodies[routine], error)) return false;
  }
  if (!put_bodies(references[file], bodies, text, error)) {
    *error = file + ": " + *error;
    return false;
  }
  return true;
}

bool write_exercise(const std::string& root, const Exercise& exercise, const std::string& folder, std::string* error) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  const fs::path readme = fs::path(root) / "exercises" / exercise.name / "README.md";
  if (!failure) fs::copy_file(readme, fs::path(folder) / "README.md", fs::copy_options::overwrite_existing, failure);
  if (failure) {
    *error = "cannot copy " + readme.string() + " into " + folder + ": " + failure.message();
    return false;
  }
  for (const std::string& file : exercise.files) {
    std::string text;
    if (!exercise_file(root, exercise, file, &text, error)) return false;
    // The folder is flat: src/a.cpp is written as a.cpp.
    const fs::path path = fs::path(folder) / fs::path(file).filename();
    std::ofstream out(path, std::ios::binary);
    // The flush brings out write errors still hidden by buffering, such as a full disk. Files
    // written before a failure stay in the folder.
    if (!(out << text) || !out.flush()) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace rc::check
