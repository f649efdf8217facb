/*
 * Turns the `.case` files of a folder into cases, and a case into the text that tells whether a
 * kept result still fits it. read_cases gathers and sorts the paths, checks each name and has
 * read_case fill one Case per file; the first error drops the cases already read. demo_case builds
 * the same struct from a program's own entry. Both mark a keys file with '@' before its path,
 * which case_fingerprint looks for to add that file's contents.
 */
#include "cases.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "table.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// True for a case's name: lower-case words of letters and digits joined by '-'.
bool valid_name(const std::string& name) {
  // The empty test comes first because front() and back() need at least one character.
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// Reads one case file; its relative paths are from its folder.
bool read_case(const fs::path& path, Case* check_case, std::string* error) {
  std::ifstream file(path);
  const fs::path folder = path.parent_path();
  check_case->name = path.stem().string();
  int number = 0;
  bool has_keys = false;
  for (std::string line; std::getline(file, line);) {
    ++number;
    if (holds_nothing(line)) continue;
    // Only the first colon splits the line, so `about: note: x` gives the value `note: x`.
    const auto colon = line.find(':');
    const std::string where = path.string() + ":" + std::to_string(number) + ": ";
    if (colon == std::string::npos) {
      *error = where + "a line is 'key: value'";
      return false;
    }
    const std::string key = trim(line.substr(0, colon));
    const std::string value = trim(line.substr(colon + 1));
    if (key == "about") {
      check_case->about = value;
    } else if (key == "keys") {
      check_case->keys = value.starts_with('@') ? "@" + (folder / value.substr(1)).string() : value;
      has_keys = true;
    } else if (key == "args") {
      check_case->args = field_words(value);
    } else if (key == "file") {
      // Each `file` line adds one more, while a repeated line of another key replaces the earlier
      // value.
      check_case->files.push_back((folder / value).string());
    } else if (key == "seed") {
      try {
        check_case->seed = std::stoi(value);
      } catch (const std::exception&) {
        *error = where + "the seed is a whole number";
        return false;
      }
    } else {
      *error = where + "unknown key '" + key + "' (about, keys, args, file, seed)";
      return false;
    }
  }
  if (!has_keys) {
    *error = path.string() + ": the case has no keys";
    return false;
  }
  return true;
}

}  // namespace

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The pointer is into `programs`, so it holds only while that vector lives and is not resized.
const Program* find_program(const std::vector<Program>& programs, const std::string& name) {
  for (const Program& program : programs) {
    if (program.name == name) return &program;
  }
  return nullptr;
}

Case demo_case(const Program& program) {
  Case demo{"demo", "the demo script", "@" + program.demo, {}, {}, 1};
  // the demo's arguments are files: copied into the run's folder, and named there
  for (const std::string& file : program.args) {
    demo.files.push_back(file);
    // An argument `data/in.txt` is passed as `in.txt`, while `files` keeps the whole path to copy
    // from.
    demo.args.push_back(fs::path(file).filename().string());
  }
  return demo;
}

std::vector<Case> read_cases(const std::string& folder, std::string* error) {
  std::vector<fs::path> paths;
  std::error_code failure;
  // With an error code a missing folder gives an empty loop instead of an exception, and `error`
  // stays untouched.
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    if (entry.path().extension() == ".case") paths.push_back(entry.path());
  }
  // Directory order is unspecified; sorting gives the same order on every run.
  std::sort(paths.begin(), paths.end());
  std::vector<Case> cases;
  for (const fs::path& path : paths) {
    Case check_case;
    if (!valid_name(path.stem().string())) {
      *error = path.string() + ": a case's name is lower-case words joined by '-'";
      return {};
    }
    if (!read_case(path, &check_case, error)) return {};
    cases.push_back(check_case);
  }
  return cases;
}

// The name and `about` are left out, so rewording the description keeps the text the same.
std::string case_fingerprint(const Case& check_case) {
  std::string text = check_case.keys + "\n" + std::to_string(check_case.seed) + "\n";
  if (check_case.keys.starts_with('@')) text += read_text(check_case.keys.substr(1)) + "\n";
  for (const std::string& arg : check_case.args) text += arg + "\n";
  for (const std::string& file : check_case.files) text += file + "\n" + read_text(file) + "\n";
  return text;
}

}  // namespace rc::check
