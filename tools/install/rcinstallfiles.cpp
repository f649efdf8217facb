// rcinstallfiles: writes the files an installation is given that the build
// makes from the project's own: the man pages (from the README's tables
// and programs.txt), the desktop entries (from programs.txt) and the
// programs' icons (from their demos' snapshots).
//   rcinstallfiles man README.md programs.txt VERSION OUT
//   rcinstallfiles desktop programs.txt OUT
//   rcinstallfiles icons ICON SNAPSHOTS OUT SIZE...
// Exit codes: 0 written, 1 a file could not be read or written, 64 bad arguments.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "desktop_entries.h"
#include "man_pages.h"
#include "program_icon.h"
#include "table.h"

namespace fs = std::filesystem;
using namespace rc::install;

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kBadArguments = 64;

// A file's whole text, empty when it cannot be read.
std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The programs of programs.txt, each its name and `about`.
bool listed_programs(const std::string& manifest, std::vector<ListedProgram>* programs, std::string* error) {
  for (rc::TableRow& row : rc::read_table(manifest, error)) programs->push_back({row["name"], row["about"]});
  return error->empty();
}

// Writes every file of `files` (by its name) into the folder `out`.
bool write_files(const std::string& out, const std::map<std::string, std::string>& files, std::string* error) {
  std::error_code failure;
  fs::create_directories(out, failure);
  for (const auto& [name, text] : files) {
    const std::string path = (fs::path(out) / name).string();
    std::ofstream file(path, std::ios::binary);
    if (!(file << text) || !file.flush()) {
      *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}

// Does what the command line asks; false, with the reason, when a file
// cannot be read or written, and with *bad set for bad arguments.
bool write_asked(const std::vector<std::string>& words, bool* bad, std::string* error) {
  std::vector<ListedProgram> programs;
  const std::string command = words.empty() ? "" : words[0];
  if (command == "man" && words.size() == 5) {
    std::map<std::string, std::string> pages;
    const std::string readme = file_text(words[1]);
    return listed_programs(words[2], &programs, error) && man_pages(readme, programs, words[3], &pages, error) &&
           write_files(words[4], pages, error);
  }
  if (command == "desktop" && words.size() == 3) {
    std::map<std::string, std::string> entries;
    if (!listed_programs(words[1], &programs, error)) return false;
    for (const ListedProgram& program : programs) entries[desktop_file_name(program.name)] = desktop_entry(program);
    return write_files(words[2], entries, error);
  }
  std::vector<int> sizes;
  for (size_t i = 4; command == "icons" && i < words.size(); ++i) {
    const int size = std::atoi(words[i].c_str());
    if (size > 0) sizes.push_back(size);
  }
  if (command == "icons" && !sizes.empty() && sizes.size() + 4 == words.size()) {
    return write_icons(words[2], words[3], words[1], sizes, error);
  }
  *bad = true;
  *error = "say what to write: man README.md programs.txt VERSION OUT, desktop programs.txt OUT, "
           "or icons ICON SNAPSHOTS OUT SIZE...";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  bool bad = false;
  if (write_asked(std::vector<std::string>(argv + 1, argv + argc), &bad, &error)) return kWritten;
  std::cerr << "rcinstallfiles: " << error << "\n";
  return bad ? kBadArguments : kNotWritten;
}
