// One submission's check: each case run by the reference (its results
// cached under the content hashes of what they depend on) and by the
// student's build, in the sandbox and under limits, and the two compared.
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
  double seconds = 0;                // the real time the student's run took
  bool timed_out = false;            // it was ended at its real-time limit
};

// Where the checker works and how long a student's run may take.
struct CheckSettings {
  std::string root;
  std::string reference;   // the reference's executable
  std::string cache_dir;   // the reference's results, a folder a case
  Limits limits;           // a student's run
};

// The student's build as its runs need it: the executable, and the folder
// of the checker's copies of the student's files (which the call sites
// name) with the student's folder they stand for, each ending in '/'.
struct StudentBuild {
  std::string executable;
  std::string copies;
  std::string folder;
};

// Runs the student's executable on the case, within `real_seconds` of real
// time, and compares it with the reference's cached run. The run's results
// and the evidence go into work/CASE, a folder the run never saw.
CaseOutcome check_case(const CheckSettings& settings, const Case& check_case, const StudentBuild& student,
                       const std::string& work, double real_seconds);

// A case the submission had no time left to run.
CaseOutcome not_run(const Case& check_case, double budget_seconds);

// Clears a case's folder after its check: all of it when the case was the
// same, else all but the evidence (the pictures and the traces' excerpts).
void clear_case(const std::string& work, const CaseOutcome& outcome);

// A text from a run or a submission as the checker prints it: its control
// characters written as \xHH, so that nothing in it moves the teacher's
// terminal or breaks a line of the output.
std::string printable(const std::string& text);

// Makes sure the reference's result of the case is cached and whole,
// running it when it is not; false with the reason when the reference
// itself fails.
bool prepare_reference(const CheckSettings& settings, const Case& check_case, std::string* error);

}  // namespace rc::check
