// One submission's check: each case run by the reference (its results kept
// in the build folder while the reference and the case stay the same) and
// by the student's build, under limits, and the two compared.
#pragma once
#include <string>
#include <vector>

#include "cases.h"
#include "limited_run.h"

namespace rc::check {

// How a case came out for the student.
struct CaseOutcome {
  std::string name;
  bool same = false;
  std::string summary;               // a few words: `same`, `call 1234`, `crashed: SIGSEGV`
  std::vector<std::string> details;  // what says where and how it departs, part by part
};

// Where the checker works and how long a student's run may take.
struct CheckSettings {
  std::string root;
  std::string reference;   // the reference's executable
  std::string cache_dir;   // the reference's results, a folder a case
  Limits limits;           // a student's run
};

// Runs the reference's case (or takes its cached result) and the student's
// executable on it in `work`, and compares them; evidence goes into `work`.
CaseOutcome check_case(const CheckSettings& settings, const Case& check_case, const std::string& student,
                       const std::string& work);

// Makes sure the reference's result of the case is cached, running it when
// it is not; false with the reason when the reference itself fails.
bool prepare_reference(const CheckSettings& settings, const Case& check_case, std::string* error);

}  // namespace rc::check
