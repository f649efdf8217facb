// The table of a class's check: a row a submission, a column a case, each
// cell the first difference named, as Markdown and as CSV beside it.
#pragma once
#include <string>
#include <vector>

#include "checker.h"

namespace rc::check {

// One submission's results.
struct SubmissionResult {
  std::string folder;
  bool built = false;
  std::string refused;  // why it was not taken in (a link, none of the program's files), or empty
  std::string build_messages;
  std::vector<CaseOutcome> cases;
};

// Writes FILE.md (the path given) and FILE.csv beside it; `sandbox` is a
// line that says how the runs were kept apart. False with the reason when
// a file cannot be written.
bool write_report(const std::string& path, const std::string& program, const std::vector<std::string>& case_names,
                  const std::vector<SubmissionResult>& results, const std::string& sandbox, std::string* error);

}  // namespace rc::check
