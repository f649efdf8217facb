#include "checker.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comparison.h"
#include "digest.h"
#include "evidence.h"
#include "run_channel.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// The reference's runs are the measure and trusted: the program's own one
// hour of program time, and a minute of real time for clipburst's demo.
constexpr long kReferenceProgramMs = 3'600'000;
constexpr Limits kReferenceLimits{60, 60, 1024, 256, 64};
// A student's run may take twice the reference's program time and this
// much more before the platform's own time limit ends it.
constexpr long kProgramTimeSlackMs = 10'000;
constexpr double kMsPerSecond = 1000;
// The platform's exit codes for a run that passed its time limit and for
// runtime error 202, the stack overflow of a recursion without end.
constexpr int kTimeLimitExit = 124;
constexpr int kStackOverflowExit = 202;
constexpr int kMissingKeyExit = 125;
// What a run's results may hold: a trace as large as the run's private
// folder, and snapshots of at most this size and number (a screen's
// palette picture takes a few kilobytes).
constexpr long kTraceBytes = 256L << 20;
constexpr long kPictureBytes = 4L << 20;
constexpr long kMostPictures = 4096;
// The names of the trace's excerpts around the first difference, kept
// with the pictures as the evidence of a case that differs.
constexpr char kTraceActual[] = "trace.actual.txt";
constexpr char kTraceExpected[] = "trace.expected.txt";
// The cached entry's exit code, and the name a fresh entry is made under.
constexpr char kExitFile[] = "exit.txt";
constexpr char kFreshSuffix[] = ".new";

// The files of one run's results in its folder.
struct RunFiles {
  std::string folder, trace, shots, output, error;
};

RunFiles run_files(const std::string& folder) {
  return {folder, folder + "/trace.txt", folder + "/shots", folder + "/" + channel::kStdout,
          folder + "/" + channel::kStderr};
}

// Empties a folder of the checker's, making it where it is missing.
void fresh_folder(const std::string& folder) {
  std::error_code failure;
  fs::remove_all(folder, failure);
  fs::create_directories(folder, failure);
}

// Runs `executable` on the case, under the limits and with the
// program-time limit, in a private folder that holds copies of the case's
// files; its trace, snapshots and output come into `results`. Without a
// sandbox `scratch` stands for the private folder, and goes afterwards.
RunResult run_case(const std::string& executable, const Case& check_case, const std::string& results,
                   const std::string& scratch, long time_limit_ms, const Limits& limits) {
  RunRequest request;
  request.scratch = scratch;
  request.results = results;
  request.inputs = check_case.files;
  request.shown = {executable};
  request.takes = {{"trace.txt", kTraceBytes}};
  request.pictures = {"shots", kPictureBytes};
  request.most_pictures = kMostPictures;
  request.single_process = true;
  request.limits = limits;
  std::string keys = check_case.keys;
  const std::string here = working_folder(request);
  if (keys.starts_with('@')) {
    request.inputs.push_back(keys.substr(1));
    keys = "@" + here + "/" + fs::path(keys.substr(1)).filename().string();
  }
  request.argv = {executable, "--headless", "--keys", keys, "--seed", std::to_string(check_case.seed),
                  "--trace", here + "/trace.txt", "--trace-sites", "--snapshot-dir", here + "/shots",
                  "--time-limit", std::to_string(time_limit_ms)};
  request.argv.insert(request.argv.end(), check_case.args.begin(), check_case.args.end());
  fresh_folder(results);
  if (sandbox().bwrap.empty()) fresh_folder(scratch);
  const RunResult run = run_limited(request);
  std::error_code failure;
  fs::remove_all(scratch, failure);
  return run;
}

// The first line of a file that holds `word`, or empty.
std::string line_with(const std::string& path, const std::string& word) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.find(word) != std::string::npos) return line;
  }
  return "";
}

// Says how a student's run failed where the reference's did not, or empty
// when it ended as the reference's did.
std::string describe_failure(const RunResult& run, int reference_exit, long time_limit_ms, const Limits& limits,
                             const RunFiles& files) {
  const auto seconds = [](double value) {
    constexpr double kTenths = 10;  // a run's limit is shown to a tenth of a second
    std::ostringstream text;
    text << std::round(value * kTenths) / kTenths;
    return text.str();
  };
  if (!run.failure.empty()) return "could not run: " + run.failure;
  // the platform says so before it ends, which takes long on a stack that deep
  if (reference_exit != kStackOverflowExit && !line_with(files.error, "Runtime error 202").empty()) {
    return "runtime error 202: a recursion without end (stack overflow)";
  }
  if (run.timed_out) return "did not finish within " + seconds(limits.real_seconds) + " s of real time";
  if (run.signal == SIGXCPU) return "used more than " + std::to_string(limits.cpu_seconds) + " s of processor time";
  if (run.signal == SIGXFSZ) return "wrote a file larger than " + std::to_string(limits.file_mb) + " MB";
  if (run.signal) {
    if (!line_with(files.error, "bad_alloc").empty()) {
      return "ran out of memory (the limit is " + std::to_string(limits.memory_mb) + " MB)";
    }
    return "crashed: " + signal_description(run.signal);
  }
  if (run.exit_code == reference_exit) return "";
  if (run.exit_code == kTimeLimitExit) {
    return "did not finish within " + seconds(time_limit_ms / kMsPerSecond) + " s of program time";
  }
  if (run.exit_code == kMissingKeyExit) return "waited for a key when the case had none left";
  const std::string message = printable(line_with(files.error, "rror"));
  return "ended with exit code " + std::to_string(run.exit_code) + " where the reference's ends with " +
         std::to_string(reference_exit) + (message.empty() ? "" : ": " + message);
}

// A reference's call as the checker shows it, `CALL` at FILE:LINE: TEXT, or
// that the trace has ended.
std::string call_with_site(const std::string& call, const std::string& site, const std::string& root) {
  if (call.empty()) return "(the trace ends here)";
  return "`" + call + "`" + (site.empty() ? "" : " at " + site_with_text(site, root));
}

// A student's call as the checker shows it: a site in the checker's copy
// of the student's file (named from the root when the copies lie inside
// it) is named as the student's file, with the text of its line; any
// other site the run's trace claims is named as it is, its file never read.
std::string student_call(const std::string& call, const std::string& site, const StudentBuild& student,
                         const std::string& root) {
  if (call.empty()) return "(the trace ends here)";
  const std::string whole = fs::path(site).is_relative() ? (fs::path(root) / site).lexically_normal().string() : site;
  std::string shown = site;
  if (whole.starts_with(student.copies) && whole.find('/', student.copies.size()) == std::string::npos) {
    shown = student.folder + site_with_text(whole, "").substr(student.copies.size());
  }
  return printable("`" + call + "`" + (site.empty() ? "" : " at " + shown));
}

// Writes the lines of a trace around its first difference, each after its number.
void write_excerpt(const std::string& path, size_t from, const std::vector<std::string>& lines) {
  std::ofstream excerpt(path, std::ios::binary);
  for (size_t i = 0; i < lines.size(); ++i) excerpt << from + i << ": " << lines[i] << "\n";
}

// The cached reference's folder of the case.
std::string reference_folder(const CheckSettings& settings, const Case& check_case) {
  return (fs::path(settings.cache_dir) / check_case.name).string();
}

// What the cached result depends on, each by the hash of its content: the
// reference's executable, the case, and the checker with its launcher.
std::string reference_key(const CheckSettings& settings, const Case& check_case) {
  static const std::string checker = file_digest(fs::read_symlink("/proc/self/exe").string()) + " " +
                                      file_digest(launcher_program());
  return file_digest(settings.reference) + " " + text_digest(case_fingerprint(check_case)) + " " + checker;
}

// Every file of a cached entry with the hash of its content, a line each
// in order; empty when the entry holds anything but files and folders.
std::string entry_contents(const std::string& folder) {
  std::vector<std::string> lines;
  std::error_code failure;
  for (auto entry = fs::recursive_directory_iterator(folder, failure); !failure && entry != fs::end(entry);
       entry.increment(failure)) {
    const fs::file_status status = entry->symlink_status(failure);
    if (fs::is_directory(status)) continue;
    const std::string digest = fs::is_regular_file(status) ? file_digest(entry->path().string()) : "";
    if (digest.empty()) return "";
    lines.push_back(digest + " " + entry->path().lexically_relative(folder).string());
  }
  if (failure || lines.empty()) return "";
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

std::string printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr unsigned char kFirstPrintable = 0x20, kDelete = 0x7f;
  constexpr int kNibble = 4, kLowNibble = 0xf;  // a byte as two hex digits
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= kFirstPrintable && byte != kDelete) {
      shown += c;
    } else {
      shown += std::string("\\x") + kHex[byte >> kNibble] + kHex[byte & kLowNibble];
    }
  }
  return shown;
}

bool prepare_reference(const CheckSettings& settings, const Case& check_case, std::string* error) {
  const std::string folder = reference_folder(settings, check_case);
  const std::string stamp = folder + ".key", key = reference_key(settings, check_case) + "\n";
  // an entry is used while its key holds and it holds what it held when made
  const std::string kept = read_text(stamp);
  if (kept.starts_with(key) && kept.substr(key.size()) == entry_contents(folder)) return true;
  const std::string made = folder + kFreshSuffix;
  const RunResult run = run_case(settings.reference, check_case, made, made + ".run", kReferenceProgramMs,
                                 kReferenceLimits);
  if (!run.exited) {
    *error = "the reference's run of case " + check_case.name + " did not end by itself" +
             (run.signal ? ": " + signal_description(run.signal) : "") + run.failure;
    return false;
  }
  // a run that made no trace did not start the program, and is kept as no result
  const RunFiles files = run_files(made);
  std::error_code failure;
  if (fs::file_size(files.trace, failure) == 0 || failure) {
    *error = "the reference's run of case " + check_case.name + " made no trace: " + line_with(files.error, "");
    return false;
  }
  std::ofstream(made + "/" + kExitFile) << run.exit_code << "\n";
  fs::remove(stamp, failure);
  fs::remove_all(folder, failure);
  fs::rename(made, folder, failure);
  std::ofstream(stamp) << key << entry_contents(folder);
  if (failure) *error = "cannot keep the reference's results in " + folder + ": " + failure.message();
  return !failure;
}

CaseOutcome check_case(const CheckSettings& settings, const Case& check_case, const StudentBuild& student,
                       const std::string& work, double real_seconds) {
  CaseOutcome outcome;
  outcome.name = check_case.name;
  const RunFiles reference = run_files(reference_folder(settings, check_case));
  const int reference_exit = std::atoi(read_text(reference.folder + "/" + kExitFile).c_str());
  const long time_limit_ms = 2 * last_call_time(reference.trace) + kProgramTimeSlackMs;
  const RunFiles mine = run_files((fs::path(work) / check_case.name).string());
  Limits limits = settings.limits;
  limits.real_seconds = real_seconds;
  const RunResult run = run_case(student.executable, check_case, mine.folder, mine.folder + ".run", time_limit_ms, limits);
  outcome.seconds = run.seconds;
  outcome.timed_out = run.timed_out;

  // what the run left that could not be taken is its own doing, said first
  for (const std::string& left : run.left) {
    if (outcome.failure.empty()) outcome.failure = left;
    outcome.details.push_back(left);
  }
  const std::string failure = describe_failure(run, reference_exit, time_limit_ms, limits, mine);
  if (!failure.empty()) {
    if (outcome.failure.empty()) outcome.failure = failure;
    outcome.details.push_back(failure);
  }
  outcome.call = compare_traces(mine.trace, reference.trace);
  const CallDifference& call = outcome.call;
  if (!call.same) {
    outcome.details.push_back("call " + std::to_string(call.number));
    outcome.details.push_back("student " + student_call(call.student, call.student_site, student, settings.root));
    outcome.details.push_back("reference " + call_with_site(call.reference, call.reference_site, settings.root));
    write_excerpt(mine.folder + "/" + kTraceActual, call.around_from, call.student_around);
    write_excerpt(mine.folder + "/" + kTraceExpected, call.around_from, call.reference_around);
  }
  outcome.picture = compare_snapshots(mine.shots, reference.shots, mine.folder);
  const PictureDifference& picture = outcome.picture;
  if (!picture.same) {
    std::string part = "snapshot " + picture.snapshot + ": ";
    part += picture.differing ? std::to_string(picture.differing) + " pixels differ, " + picture.note : picture.note;
    outcome.details.push_back(part);
    if (!picture.evidence.empty()) {
      std::string pictures = "pictures";
      for (const std::string& path : picture.evidence) pictures += " " + path;
      outcome.details.push_back(pictures);
    }
  }
  else if (!call.same) outcome.details.push_back("the snapshots are the same");
  outcome.same = outcome.failure.empty() && call.same && picture.same;
  return outcome;
}

CaseOutcome not_run(const Case& check_case, double budget_seconds) {
  std::ostringstream seconds;
  seconds << budget_seconds;
  const std::string why = "not run: the submission's runs had used its " + seconds.str() + " s of real time";
  CaseOutcome outcome;
  outcome.name = check_case.name;
  outcome.failure = why;
  outcome.details.push_back(why);
  return outcome;
}

void clear_case(const std::string& work, const CaseOutcome& outcome) {
  const fs::path folder = fs::path(work) / outcome.name;
  std::error_code failure;
  if (outcome.same) {
    fs::remove_all(folder, failure);
    return;
  }
  std::vector<fs::path> spent;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    const bool evidence = name.ends_with(kActualSuffix) || name.ends_with(kExpectedSuffix) ||
                          name.ends_with(kDiffSuffix) || name == kTraceActual || name == kTraceExpected;
    if (!evidence) spent.push_back(entry.path());
  }
  for (const fs::path& path : spent) fs::remove_all(path, failure);
}

}  // namespace rc::check
