#include "comparison.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "evidence.h"
#include "image.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// A trace line parted into its call and its site: the site is the line's
// end after the last " @", which --trace-sites adds after the whole call.
struct TraceLine {
  std::string call, site;
};

// Parts a line of a trace.
TraceLine parted(const std::string& line) {
  const auto at = line.rfind(" @");
  if (at == std::string::npos) return {line, ""};
  return {line.substr(0, at), line.substr(at + 2)};
}

// The PNG files of a snapshot folder, sorted by name.
std::vector<std::string> snapshot_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The traces are read a line at a time side by side: a class's checks
// compare many long traces at once, and the checker's memory is copied
// into every run it starts.
CallDifference compare_traces(const std::string& student_path, const std::string& reference_path) {
  std::ifstream student(student_path), reference(reference_path);
  CallDifference difference;
  std::string mine, theirs;
  for (size_t number = 1;; ++number) {
    const bool more_mine = static_cast<bool>(std::getline(student, mine));
    const bool more_theirs = static_cast<bool>(std::getline(reference, theirs));
    if (!more_mine && !more_theirs) return difference;
    const TraceLine a = more_mine ? parted(mine) : TraceLine{}, b = more_theirs ? parted(theirs) : TraceLine{};
    if (more_mine && more_theirs && a.call == b.call) continue;
    return {false, number, a.call, b.call, a.site, b.site};
  }
}

long last_call_time(const std::string& trace_path) {
  std::ifstream trace(trace_path);
  std::string line, last;
  while (std::getline(trace, line)) last.swap(line);
  return std::atol(last.c_str());
}

std::string site_with_text(const std::string& site, const std::string& root) {
  const auto colon = site.rfind(':');
  if (site.empty() || colon == std::string::npos) return site;
  fs::path file = site.substr(0, colon);
  if (file.is_relative()) file = fs::path(root) / file;
  const long number = std::atol(site.c_str() + colon + 1);
  std::ifstream source(file);
  std::string text;
  for (long line = 0; line < number && std::getline(source, text);) ++line;
  const auto first = text.find_first_not_of(" \t");
  return site + ": " +
         (first == std::string::npos ? "" : text.substr(first));
}

PictureDifference compare_snapshots(const std::string& student_dir, const std::string& reference_dir,
                                    const std::string& evidence_dir) {
  const std::vector<std::string> student = snapshot_names(student_dir), reference = snapshot_names(reference_dir);
  PictureDifference difference;
  for (size_t i = 0; i < std::max(student.size(), reference.size()); ++i) {
    if (i >= student.size() || i >= reference.size()) {
      difference.same = false;
      difference.snapshot = i < reference.size() ? reference[i] : student[i];
      difference.note = i < reference.size() ? "the student's run shows no picture " + difference.snapshot
                                             : "the reference's run shows no picture " + difference.snapshot;
      return difference;
    }
    IndexedImage actual, expected;
    std::string error;
    read_png((fs::path(student_dir) / student[i]).string(), &actual, &error);
    read_png((fs::path(reference_dir) / reference[i]).string(), &expected, &error);
    const std::string stem = fs::path(reference[i]).stem().string();
    if (actual.width != expected.width || actual.height != expected.height) {
      difference = {false, reference[i], 0,
                    "the pictures' sizes differ: " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                        " against " + std::to_string(expected.width) + "x" + std::to_string(expected.height),
                    write_evidence(stem, evidence_dir, {{kActualSuffix, &actual}, {kExpectedSuffix, &expected}})};
      return difference;
    }
    const PixelDifference pixels = compare_pixels(actual, expected);
    if (pixels.differing == 0) continue;
    const IndexedImage diff = make_diff(actual, expected);
    difference = {false, reference[i], pixels.differing,
                  "first at (" + std::to_string(pixels.first % expected.width) + ", " +
                      std::to_string(pixels.first / expected.width) + ")",
                  write_evidence(stem, evidence_dir,
                                 {{kActualSuffix, &actual}, {kExpectedSuffix, &expected}, {kDiffSuffix, &diff}})};
    return difference;
  }
  return difference;
}

}  // namespace rc::check
