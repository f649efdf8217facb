#include "comparison.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>

#include "evidence.h"
#include "image.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// The longest trace line the comparison reads; the rest of a longer line
// is passed over (no call of the programs' comes near: their texts are
// lines of the screen).
constexpr size_t kMaxTraceLine = 4096;
// How many lines before the first difference the excerpts hold, and after it.
constexpr size_t kAroundLines = 10;
// Where a PNG file's header gives the picture's width and height, each
// four bytes, most significant first.
constexpr size_t kPngWidthAt = 16;
constexpr size_t kPngHeaderBytes = 24;
constexpr int kBitsPerByte = 8;
// The most pixels a snapshot has: the largest screen, 640 x 480.
constexpr long kScreenPixels = 640L * 480L;

// A trace line parted into its call and its site: the site is the line's
// end after the last " @", which --trace-sites adds after the whole call.
// Both view the line.
struct TraceLine {
  std::string_view call, site;
};

// Parts a line of a trace.
TraceLine parted(std::string_view line) {
  const auto at = line.rfind(" @");
  if (at == std::string_view::npos) return {line, ""};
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

// Reads the next line of `in` into `line`, at most kMaxTraceLine of its
// characters; false at the end of the file.
bool read_line(std::istream& in, std::string& line) {
  char text[kMaxTraceLine + 1];
  in.getline(text, sizeof text);
  const std::streamsize got = in.gcount();
  const bool delimited = !in.fail() && !in.eof();  // the line end was taken too
  line.assign(text, static_cast<size_t>(got - (delimited ? 1 : 0)));
  if (in.fail() && !in.eof() && got > 0) {
    // a longer line: what it holds past the limit is passed over
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return got > 0;
}

// Up to `count` further lines of `in`, after those given.
void read_more(std::istream& in, std::vector<std::string>& lines, size_t count) {
  std::string line;
  for (size_t i = 0; i < count && read_line(in, line); ++i) lines.push_back(line);
}

// The width and height a PNG file's header gives, or 0 and 0.
std::pair<long, long> png_size(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[kPngHeaderBytes] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
  const auto number = [&](size_t at) {
    long value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << kBitsPerByte) | header[at + i];
    return value;
  };
  return {number(kPngWidthAt), number(kPngWidthAt + 4)};
}

}  // namespace

// The traces are read a line at a time side by side: a class's checks
// compare many long traces at once, and the checker's memory is copied
// into every run it starts. The last lines of each are kept for the
// excerpts, in rings whose strings keep their room from line to line.
CallDifference compare_traces(const std::string& student_path, const std::string& reference_path) {
  std::ifstream student(student_path, std::ios::binary), reference(reference_path, std::ios::binary);
  // a ring holds the lines before the current one and the current one
  constexpr size_t kRing = kAroundLines + 1;
  std::array<std::string, kRing> before, before_theirs;
  for (size_t number = 1;; ++number) {
    std::string& mine = before[number % kRing];
    std::string& theirs = before_theirs[number % kRing];
    const bool more_mine = read_line(student, mine);
    const bool more_theirs = read_line(reference, theirs);
    if (!more_mine && !more_theirs) return {};
    const TraceLine a = more_mine ? parted(mine) : TraceLine{}, b = more_theirs ? parted(theirs) : TraceLine{};
    if (more_mine && more_theirs && a.call == b.call) continue;
    // the lines before this one, oldest first, then this one and those after
    const size_t kept = std::min(number - 1, kAroundLines);
    CallDifference difference{false, number, std::string(a.call), std::string(b.call), std::string(a.site),
                              std::string(b.site), number - kept, {}, {}};
    for (size_t line = number - kept; line < number; ++line) {
      difference.student_around.push_back(before[line % kRing]);
      difference.reference_around.push_back(before_theirs[line % kRing]);
    }
    if (more_mine) difference.student_around.push_back(mine);
    if (more_theirs) difference.reference_around.push_back(theirs);
    read_more(student, difference.student_around, kAroundLines);
    read_more(reference, difference.reference_around, kAroundLines);
    return difference;
  }
}

long last_call_time(const std::string& trace_path) {
  std::ifstream trace(trace_path, std::ios::binary);
  std::string line, last;
  while (read_line(trace, line)) last.swap(line);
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
    read_png((fs::path(reference_dir) / reference[i]).string(), &expected, &error);
    const std::string student_picture = (fs::path(student_dir) / student[i]).string();
    const auto [width, height] = png_size(student_picture);
    // a picture larger than the screen is not decoded: its header could claim any size
    if (width > 0 && height > 0 && width * height <= kScreenPixels) read_png(student_picture, &actual, &error);
    const std::string stem = fs::path(reference[i]).stem().string();
    if (actual.width != expected.width || actual.height != expected.height) {
      std::vector<Exhibit> exhibits = {{kExpectedSuffix, &expected}};
      if (actual.width > 0) exhibits.insert(exhibits.begin(), {kActualSuffix, &actual});
      const long shown_width = actual.width > 0 ? actual.width : width;
      const long shown_height = actual.width > 0 ? actual.height : height;
      difference = {false, reference[i], 0,
                    "the pictures' sizes differ: " + std::to_string(shown_width) + "x" + std::to_string(shown_height) +
                        " against " + std::to_string(expected.width) + "x" + std::to_string(expected.height),
                    write_evidence(stem, evidence_dir, exhibits)};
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
