#include "report.h"

#include <filesystem>
#include <fstream>

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// The cells of a submission's row, after its folder: the build, then each case.
std::vector<std::string> row_cells(const SubmissionResult& result, size_t case_count) {
  std::vector<std::string> cells = {result.built ? "built" : result.refused.empty() ? "does not build" : result.refused};
  for (size_t i = 0; i < case_count; ++i) cells.push_back(i < result.cases.size() ? result.cases[i].summary : "-");
  return cells;
}

// A Markdown cell: its | escaped, so the table keeps its columns.
std::string markdown_cell(const std::string& text) {
  std::string cell;
  for (char c : text) cell += c == '|' ? std::string("\\|") : std::string(1, c);
  return cell;
}

// A CSV field, quoted, its quotes doubled.
std::string csv_field(const std::string& text) {
  std::string field = "\"";
  for (char c : text) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

}  // namespace

bool write_report(const std::string& path, const std::string& program, const std::vector<std::string>& case_names,
                  const std::vector<SubmissionResult>& results, const std::string& sandbox, std::string* error) {
  const fs::path csv_path = fs::path(path).replace_extension(".csv");
  std::ofstream markdown(path), csv(csv_path);
  if (!markdown || !csv) {
    *error = "cannot write the report " + path + " and " + csv_path.string();
    return false;
  }
  size_t same = 0;
  for (const SubmissionResult& result : results) {
    bool all = result.built;
    for (const CaseOutcome& outcome : result.cases) all = all && outcome.same;
    same += all ? 1 : 0;
  }
  markdown << "# " << program << ": " << results.size() << " submissions checked, " << same << " the same on every case\n\n"
           << sandbox << "\n\n| submission | build |";
  csv << csv_field("submission") << "," << csv_field("build");
  for (const std::string& name : case_names) {
    markdown << " " << markdown_cell(name) << " |";
    csv << "," << csv_field(name);
  }
  markdown << "\n|---|---|";
  for (size_t i = 0; i < case_names.size(); ++i) markdown << "---|";
  markdown << "\n";
  csv << "\n";
  for (const SubmissionResult& result : results) {
    markdown << "| " << markdown_cell(result.folder) << " |";
    csv << csv_field(result.folder);
    for (const std::string& cell : row_cells(result, case_names.size())) {
      markdown << " " << markdown_cell(cell) << " |";
      csv << "," << csv_field(cell);
    }
    markdown << "\n";
    csv << "\n";
  }
  return true;
}

}  // namespace rc::check
