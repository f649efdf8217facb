#include "checker.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comparison.h"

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

// The files of one run in its folder.
struct RunFiles {
  std::string folder, trace, shots, output, error;
};

RunFiles run_files(const std::string& folder) {
  return {folder, folder + "/trace.txt", folder + "/shots", folder + "/stdout.txt", folder + "/stderr.txt"};
}

// Runs `executable` on the case in a fresh `folder`, under the limits and
// with the program-time limit.
RunResult run_case(const std::string& executable, const Case& check_case, const std::string& folder, long time_limit_ms,
                   const Limits& limits) {
  std::error_code failure;
  fs::remove_all(folder, failure);
  const RunFiles files = run_files(folder);
  fs::create_directories(files.shots, failure);
  for (const std::string& file : check_case.files) {
    fs::copy_file(file, fs::path(folder) / fs::path(file).filename(), fs::copy_options::overwrite_existing, failure);
  }
  std::vector<std::string> argv = {executable, "--headless", "--keys", check_case.keys, "--seed",
                                   std::to_string(check_case.seed), "--trace", files.trace, "--trace-sites",
                                   "--snapshot-dir", files.shots, "--time-limit", std::to_string(time_limit_ms)};
  argv.insert(argv.end(), check_case.args.begin(), check_case.args.end());
  return run_limited({argv, folder, {folder}, files.output, files.error, {}, limits});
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
    std::ostringstream text;
    text << value;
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
  const std::string message = line_with(files.error, "rror");
  return "ended with exit code " + std::to_string(run.exit_code) + " where the reference's ends with " +
         std::to_string(reference_exit) + (message.empty() ? "" : ": " + message);
}

// A trace's call as the checker shows it, `CALL` at FILE:LINE: TEXT, or
// that the trace has ended.
std::string call_with_site(const std::string& call, const std::string& site, const std::string& root) {
  if (call.empty()) return "(the trace ends here)";
  return "`" + call + "`" + (site.empty() ? "" : " at " + site_with_text(site, root));
}

// The cached reference's folder of the case.
std::string reference_folder(const CheckSettings& settings, const Case& check_case) {
  return (fs::path(settings.cache_dir) / check_case.name).string();
}

// What the cached result depends on: the reference's executable and the case.
std::string reference_key(const CheckSettings& settings, const Case& check_case) {
  std::error_code failure;
  const auto size = fs::file_size(settings.reference, failure);
  const auto time = fs::last_write_time(settings.reference, failure).time_since_epoch().count();
  return settings.reference + "\n" + std::to_string(size) + " " + std::to_string(time) + "\n" +
         case_fingerprint(check_case);
}

}  // namespace

bool prepare_reference(const CheckSettings& settings, const Case& check_case, std::string* error) {
  const std::string folder = reference_folder(settings, check_case);
  const std::string stamp = folder + ".key", key = reference_key(settings, check_case);
  if (read_text(stamp) == key && fs::exists(folder + "/exit.txt")) return true;
  const RunResult run = run_case(settings.reference, check_case, folder, kReferenceProgramMs, kReferenceLimits);
  if (!run.exited) {
    *error = "the reference's run of case " + check_case.name + " did not end by itself" +
             (run.signal ? ": " + signal_description(run.signal) : "") + run.failure;
    return false;
  }
  // a run that made no trace did not start the program (the sandbox's own
  // failure, say), and is kept as no result
  const RunFiles files = run_files(folder);
  std::error_code failure;
  if (fs::file_size(files.trace, failure) == 0 || failure) {
    *error = "the reference's run of case " + check_case.name + " made no trace: " + line_with(files.error, "");
    return false;
  }
  std::ofstream(folder + "/exit.txt") << run.exit_code << "\n";
  std::ofstream(stamp) << key;
  return true;
}

CaseOutcome check_case(const CheckSettings& settings, const Case& check_case, const std::string& student,
                       const std::string& work) {
  CaseOutcome outcome;
  outcome.name = check_case.name;
  const RunFiles reference = run_files(reference_folder(settings, check_case));
  const int reference_exit = std::atoi(read_text(reference.folder + "/exit.txt").c_str());
  const long time_limit_ms = 2 * last_call_time(reference.trace) + kProgramTimeSlackMs;
  const RunFiles mine = run_files((fs::path(work) / check_case.name).string());
  const RunResult run = run_case(student, check_case, mine.folder, time_limit_ms, settings.limits);

  outcome.failure = describe_failure(run, reference_exit, time_limit_ms, settings.limits, mine);
  if (!outcome.failure.empty()) outcome.details.push_back(outcome.failure);
  outcome.call = compare_traces(mine.trace, reference.trace);
  const CallDifference& call = outcome.call;
  if (!call.same) {
    outcome.details.push_back("call " + std::to_string(call.number));
    outcome.details.push_back("student " + call_with_site(call.student, call.student_site, settings.root));
    outcome.details.push_back("reference " + call_with_site(call.reference, call.reference_site, settings.root));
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

}  // namespace rc::check
