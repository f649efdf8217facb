// The comparison of a student's run with the reference's: the traces call
// by call (the times and calls, not where they stand in the sources), then
// the snapshots pixel by pixel.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace rc::check {

// The first call where two traces part.
struct CallDifference {
  bool same = true;
  size_t number = 0;                   // counted from 1
  std::string student, reference;      // the calls, empty where that trace has ended
  std::string student_site, reference_site;  // FILE:LINE as the trace names them
  // the lines of each trace around it, from line `around_from` (counted from 1)
  size_t around_from = 0;
  std::vector<std::string> student_around, reference_around;
};

// Compares the traces in the two files. The student's is read a line at a
// time, each line only up to a length no call of the reference's reaches,
// so its memory stays small whatever the file holds.
CallDifference compare_traces(const std::string& student_path, const std::string& reference_path);

// The time of a trace's last call in ms of program time (0 for none).
long last_call_time(const std::string& trace_path);

// A call's site with the text of its line: `file:12: putpixel(x, y, c);`,
// the file found relative to `root` unless its path is whole.
std::string site_with_text(const std::string& site, const std::string& root);

// The first snapshot where two runs' pictures part.
struct PictureDifference {
  bool same = true;
  std::string snapshot;                // its file name, 001.png
  size_t differing = 0;                // pixels, when both have it at one size
  std::string note;                    // what else differs: a size, a missing picture
  std::vector<std::string> evidence;   // actual, expected, diff
};

// Compares the snapshots of two folders in order, writing the evidence
// of the first that differs into `evidence_dir`. A student's picture is
// decoded only when its header gives the reference picture's size.
PictureDifference compare_snapshots(const std::string& student_dir, const std::string& reference_dir,
                                    const std::string& evidence_dir);

}  // namespace rc::check
