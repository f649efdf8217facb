// The man pages of an installation, written from the README and
// programs.txt so that they say what those say: rasterclass(1), the
// launcher's commands, the check's options and exit codes and where the
// installation keeps its files; rasterclass-programs(1), the programs,
// the options they share, the window's keys and the exit codes; and a
// page of each program's name that stands for the latter.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace rc::install {

// A program as the pages name it: its name and its line of programs.txt's `about`.
struct ListedProgram {
  std::string name;
  std::string about;
};

// The pages' roff text by file name (rasterclass.1, rasterclass-programs.1,
// rasterfill.1, ...), from the README's text, the programs and the
// version; false, with the reason, when the README lacks a table a page
// is written from.
bool man_pages(const std::string& readme, const std::vector<ListedProgram>& programs, const std::string& version,
               std::map<std::string, std::string>* pages, std::string* error);

}  // namespace rc::install
