#include "report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "evidence.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// A cell of a submission whose cases did not run.
constexpr char kNotRun[] = "-";

// --- text of any bytes made safe ---

// The length of the well-formed UTF-8 character that begins at text[at],
// with its code point in *point; 0 when no character begins there (a stray
// continuation byte, an overlong form, a surrogate, one cut short).
size_t utf8_character(const std::string& text, size_t at, char32_t* point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    *point = lead;
    return 1;
  }
  // the range of the second byte narrows where a wider lead would repeat a
  // shorter form, name a surrogate or pass the last code point
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || at + length > text.size()) return 0;
  char32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    code = code << 6 | (next & 0x3F);
  }
  *point = code;
  return length;
}

// True for a character that a report shows as it is: not a control
// character (tabs and line ends only where `lines` keeps them), and one
// that XML 1.0 may hold, whose characters are these ranges.
bool shown_as_is(char32_t point, bool lines) {
  if (point == '\t' || point == '\n' || point == '\r') return lines;
  return (point >= 0x20 && point <= 0xD7FF && point != 0x7F) || (point >= 0xE000 && point <= 0xFFFD) ||
         (point >= 0x10000 && point <= 0x10FFFF);
}

// The text with every byte that is no part of a character shown as it is
// written \xNN: a folder's name or a run's output of any bytes becomes
// well-formed, readable UTF-8 that Markdown and XML can hold.
std::string printable(const std::string& text, bool lines) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    char32_t point = 0;
    const size_t length = utf8_character(text, at, &point);
    if (length && shown_as_is(point, lines)) {
      shown.append(text, at, length);
      at += length;
      continue;
    }
    // a character XML may not hold is shown byte by byte, like a stray byte
    for (const size_t end = at + std::max<size_t>(length, 1); at < end; ++at) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
      shown += hex;
    }
  }
  return shown;
}

// Text as XML holds it in an attribute's value or between tags: the marks
// of markup as references, and in an attribute tabs and line ends too, so
// that reading it back keeps them.
std::string xml_text(const std::string& text, bool attribute) {
  std::string escaped;
  for (char c : printable(text, true)) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += attribute ? "&quot;" : "\""; break;
      case '\'': escaped += attribute ? "&apos;" : "'"; break;
      case '\t': escaped += attribute ? "&#9;" : "\t"; break;
      case '\n': escaped += attribute ? "&#10;" : "\n"; break;
      case '\r': escaped += "&#13;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Text as a Markdown table cell shows it: one line, every mark that could
// begin emphasis, code, a link, HTML or a column escaped.
std::string markdown_text(const std::string& text) {
  std::string cell;
  for (char c : printable(text, false)) {
    if (std::string_view("\\`*_[]<>|&~").find(c) != std::string_view::npos) cell += '\\';
    cell += c;
  }
  return cell;
}

// A path as a link's destination: every byte but letters, digits and
// - . _ ~ / percent-encoded, so spaces, brackets and any other byte in a
// folder's name leave the link whole.
std::string url_path(const std::string& path) {
  std::string url;
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~/").find(c) != std::string_view::npos) {
      url += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      url += hex;
    }
  }
  return url;
}

// A CSV field, quoted, its quotes doubled.
std::string csv_field(const std::string& text) {
  std::string field = "\"";
  for (char c : printable(text, true)) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return field + "\"";
}

// --- the words of a difference ---

// A count with its thousands set apart, as a reader counts: 4,650.
std::string grouped(size_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (size_t at = 0; at < digits.size(); ++at) {
    // a comma before every digit that has a multiple of three after it
    if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
    text += digits[at];
  }
  return text;
}

// A trace's line, `TIME CALL`, without its program time: two runs' lines
// can part at a call only by what it is, since the program time moves on
// only in the waits, the calls before it, which were the same.
std::string untimed(const std::string& line) {
  const auto space = line.find(' ');
  return space == std::string::npos ? line : line.substr(space + 1);
}

// Where a call was made as a student finds it in their editor: the file's
// name and the line, fills.cpp:113.
std::string short_site(const std::string& site) {
  const auto colon = site.rfind(':');
  if (colon == std::string::npos) return site;
  return fs::path(site.substr(0, colon)).filename().string() + site.substr(colon);
}

// One side's call: the call and where it was made, or that the run made no more.
std::string side_words(const std::string& line, const std::string& site) {
  if (line.empty()) return "made no more calls";
  return untimed(line) + (site.empty() ? "" : " at " + short_site(site));
}

// The first differing call: its number, both calls, the student's source
// line and the reference's where it is another.
std::string call_words(const CallDifference& call) {
  const bool other_site = short_site(call.student_site) != short_site(call.reference_site);
  return "call " + grouped(call.number) + ": yours " + side_words(call.student, call.student_site) +
         ", the reference's " + side_words(call.reference, other_site ? call.reference_site : "");
}

// The first differing picture: how many pixels and where, or what else differs.
std::string picture_words(const PictureDifference& picture) {
  if (!picture.differing) return "picture " + picture.snapshot + ": " + picture.note;
  return "picture " + picture.snapshot + ": " + grouped(picture.differing) + " pixels differ, " + picture.note;
}

// What an evidence picture shows, by its file's ending; empty for a line
// that says why a picture could not be written.
std::string exhibit_name(const std::string& path) {
  if (path.ends_with(kActualSuffix)) return "yours";
  if (path.ends_with(kExpectedSuffix)) return "the reference's";
  if (path.ends_with(kDiffSuffix)) return "where they differ";
  return "";
}

// An evidence picture's path from `folder`, as a reader beside the report
// follows it; the whole path when there is no way from the folder.
std::string relative_to(const std::string& path, const fs::path& folder) {
  const fs::path relative = fs::absolute(path).lexically_normal().lexically_relative(folder);
  return relative.empty() ? path : relative.string();
}

// --- the table ---

// The cells of a submission's row after its folder, the build and then a
// case each, as `cell` words a case's outcome.
template <typename Cell>
std::vector<std::string> row_cells(const SubmissionResult& result, size_t case_count, const Cell& cell) {
  // a submission not taken in says why: a link, or none of the program's files
  std::vector<std::string> cells = {result.built              ? "built"
                                    : result.refused.empty() ? "does not build"
                                                             : printable(result.refused, false)};
  for (size_t i = 0; i < case_count; ++i) cells.push_back(i < result.cases.size() ? cell(result.cases[i]) : kNotRun);
  return cells;
}

// The folder a report's relative paths start from.
fs::path report_folder(const std::string& path) { return fs::absolute(path).lexically_normal().parent_path(); }

// True when the submission built and every case came out the same.
bool all_same(const SubmissionResult& result) {
  bool same = result.built;
  for (const CaseOutcome& outcome : result.cases) same = same && outcome.same;
  return same;
}

// The testcase element of one case of a submission; `outcome` is null for
// a case not run, since the submission does not build.
std::string junit_case(const std::string& classname, const std::string& name, const CaseOutcome* outcome) {
  std::string element = "    <testcase classname=\"" + xml_text(classname, true) + "\" name=\"" + xml_text(name, true) + "\"";
  if (!outcome) return element + ">\n      <skipped message=\"not run: the submission does not build\"/>\n    </testcase>\n";
  if (outcome->same) return element + "/>\n";
  std::string details;
  for (const std::string& part : outcome->details) details += part + "\n";
  return element + ">\n      <failure type=\"differs\" message=\"" + xml_text(case_words(*outcome), true) + "\">" +
         xml_text(details, false) + "</failure>\n    </testcase>\n";
}

}  // namespace

std::string case_words(const CaseOutcome& outcome) {
  if (outcome.same) return "same";
  std::vector<std::string> parts;
  if (!outcome.failure.empty()) parts.push_back("your run: " + outcome.failure);
  if (!outcome.call.same) parts.push_back(call_words(outcome.call));
  if (!outcome.picture.same) parts.push_back(picture_words(outcome.picture));
  else if (!outcome.call.same) parts.push_back("the pictures are the same");
  std::string words;
  for (const std::string& part : parts) words += (words.empty() ? "" : "; ") + part;
  return words;
}

bool write_report(const std::string& path, const std::string& program, const std::vector<std::string>& case_names,
                  const std::vector<SubmissionResult>& results, const std::string& sandbox, std::string* error) {
  const fs::path csv_path = fs::path(path).replace_extension(".csv");
  std::ofstream markdown(path), csv(csv_path);
  if (!markdown || !csv) {
    *error = "cannot write the report " + path + " and " + csv_path.string();
    return false;
  }
  const fs::path folder = report_folder(path);
  // the Markdown links each picture by what it shows; the CSV names its path
  const auto markdown_cell = [&](const CaseOutcome& outcome) {
    std::string cell = markdown_text(case_words(outcome)), links;
    for (const std::string& picture : outcome.picture.evidence) {
      const std::string name = exhibit_name(picture);
      links += (links.empty() ? "" : ", ") + (name.empty() ? markdown_text(picture)
                                                          : "[" + name + "](" + url_path(relative_to(picture, folder)) + ")");
    }
    return links.empty() ? cell : cell + " (" + links + ")";
  };
  const auto csv_cell = [&](const CaseOutcome& outcome) {
    std::string cell = case_words(outcome);
    for (size_t i = 0; i < outcome.picture.evidence.size(); ++i) {
      const std::string& picture = outcome.picture.evidence[i];
      const std::string name = exhibit_name(picture);
      cell += (i ? ", " : "; pictures: ") + (name.empty() ? picture : name + " " + relative_to(picture, folder));
    }
    return cell;
  };
  size_t same = 0;
  for (const SubmissionResult& result : results) same += all_same(result) ? 1 : 0;
  markdown << "# " << markdown_text(program) << ": " << results.size() << " submissions checked, " << same
           << " the same on every case\n\n"
           << sandbox << " A cell is `same`, or where the submission's run first departs from the reference's: how "
           << "it failed, the first call that differs (yours, then the reference's, with the line that made it), "
           << "and the first picture that differs, linked.\n\n| submission | build |";
  csv << csv_field("submission") << "," << csv_field("build");
  for (const std::string& name : case_names) {
    markdown << " " << markdown_text(name) << " |";
    csv << "," << csv_field(name);
  }
  markdown << "\n|---|---|";
  for (size_t i = 0; i < case_names.size(); ++i) markdown << "---|";
  markdown << "\n";
  csv << "\n";
  for (const SubmissionResult& result : results) {
    markdown << "| " << markdown_text(result.folder) << " |";
    csv << csv_field(result.folder);
    for (const std::string& cell : row_cells(result, case_names.size(), markdown_cell)) markdown << " " << cell << " |";
    for (const std::string& cell : row_cells(result, case_names.size(), csv_cell)) csv << "," << csv_field(cell);
    markdown << "\n";
    csv << "\n";
  }
  return true;
}

bool write_junit(const std::string& path, const std::string& program, const std::vector<std::string>& case_names,
                 const std::vector<SubmissionResult>& results, const std::string& sandbox, std::string* error) {
  std::ofstream xml(path);
  if (!xml) {
    *error = "cannot write the JUnit report " + path;
    return false;
  }
  // each submission's tests: its build, then its cases
  const size_t tests = case_names.size() + 1;
  size_t failures = 0, errors = 0;
  std::string suites;
  for (const SubmissionResult& result : results) {
    size_t failed = 0;
    for (const CaseOutcome& outcome : result.cases) failed += outcome.same ? 0 : 1;
    failures += failed;
    errors += result.built ? 0 : 1;
    // CI systems name a test by its class and name, and read dots in a
    // class as packages: the submission's folder, its dots made dashes
    std::string classname = fs::path(result.folder).lexically_normal().filename().string();
    if (classname.empty()) classname = result.folder;
    std::replace(classname.begin(), classname.end(), '.', '-');
    classname = program + "." + classname;
    suites += "  <testsuite name=\"" + xml_text(result.folder, true) + "\" tests=\"" + std::to_string(tests) +
              "\" failures=\"" + std::to_string(failed) + "\" errors=\"" + std::to_string(result.built ? 0 : 1) +
              "\" skipped=\"" + std::to_string(result.built ? 0 : case_names.size()) + "\">\n" +
              "    <properties>\n      <property name=\"sandbox\" value=\"" + xml_text(sandbox, true) +
              "\"/>\n    </properties>\n";
    suites += "    <testcase classname=\"" + xml_text(classname, true) + "\" name=\"build\"";
    suites += result.built ? "/>\n"
                           : ">\n      <error type=\"build\" message=\"" +
                                 xml_text(result.refused.empty() ? "does not build" : result.refused, true) + "\">" +
                                 xml_text(result.build_messages, false) + "</error>\n    </testcase>\n";
    if (result.built) {
      for (const CaseOutcome& outcome : result.cases) suites += junit_case(classname, outcome.name, &outcome);
    } else {
      for (const std::string& name : case_names) suites += junit_case(classname, name, nullptr);
    }
    suites += "  </testsuite>\n";
  }
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" << xml_text("rccheck " + program, true)
      << "\" tests=\"" << tests * results.size() << "\" failures=\"" << failures << "\" errors=\"" << errors << "\">\n"
      << suites << "</testsuites>\n";
  return true;
}

}  // namespace rc::check
