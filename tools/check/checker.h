// One submission's check: each case run by the reference (its results kept
// in the build folder while the reference and the case stay the same) and
// by the student's build, under limits, and the two compared.
#pragma once
#include <string>
#include <vector>

#include "cases.h"
#include "comparison.h"
#include "limited_run.h"

namespace rc::check {

// How a case came out for the student.
struct CaseOutcome {
  std::string name;
  bool same = false;
  std::string failure;               // how the run failed where the reference's did not, or empty
  CallDifference call;               // the first call where the traces part
  PictureDifference picture;         // the first snapshot where the pictures part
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
