/*
 * Turns the rows of programs.txt into Programs whose paths are joined to the root, from which a
 * demo's command line is then built.
 */
#include "manifest.h"

#include <filesystem>

#include "table.h"

namespace rc {

std::vector<std::string> Program::demo_arguments() const {
  std::vector<std::string> arguments = {"--headless", "--keys", "@" + demo};
  arguments.insert(arguments.end(), args.begin(), args.end());
  return arguments;
}

std::vector<Program> read_programs(const std::string& root, std::string* error) {
  namespace fs = std::filesystem;
  const std::string manifest = (fs::path(root) / "programs.txt").string();
  std::vector<Program> programs;
  for (TableRow& row : read_table(manifest, error)) {
    if (row["name"].empty()) {
      *error = manifest + ": a program without a name";
      // Drops the programs already read too: the checker takes an empty list as the failure.
      return {};
    }
    Program& program = programs.emplace_back();
    program.name = row["name"];
    program.demo = (fs::path(root) / row["demo"]).string();
    // Each word is joined as a path: under /r, a.txt becomes /r/a.txt and a flag --x would become
    // /r/--x.
    for (const std::string& arg : field_words(row["args"])) program.args.push_back((fs::path(root) / arg).string());
    program.cases = (fs::path(root) / row["cases"]).string();
  }
  return programs;
}

}  // namespace rc
