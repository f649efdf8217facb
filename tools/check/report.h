// The reports of a class's check. For the teacher, a table: a row a
// submission and a column a case, each cell `same` or the first difference
// in words a student understands, as Markdown (its pictures linked) and as
// CSV beside it. For course CI systems, JUnit XML: a test suite a
// submission, a test case a case.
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

// What a case's cell says: `same`, or in words where the student's run
// first departs from the reference's: how it failed, the first call that
// differs (its number, both calls, where the student's was made), the
// first picture that differs.
std::string case_words(const CaseOutcome& outcome);

// Writes FILE.md (the path given) and FILE.csv beside it; `sandbox` is a
// line that says how the runs were kept apart. The pictures are named
// relative to the report's folder. False with the reason when a file
// cannot be written.
bool write_report(const std::string& path, const std::string& program, const std::vector<std::string>& case_names,
                  const std::vector<SubmissionResult>& results, const std::string& sandbox, std::string* error);

// Writes the results as JUnit XML to `path`: a <testsuite> a submission,
// whose first <testcase> is its build (an <error> when it does not build)
// and then one a case, the first difference its <failure>. False with the
// reason when the file cannot be written.
bool write_junit(const std::string& path, const std::string& program, const std::vector<std::string>& case_names,
                 const std::vector<SubmissionResult>& results, const std::string& sandbox, std::string* error);

}  // namespace rc::check
