// rccheck: builds students' versions of a program's files and checks them
// against the reference on the program's cases. ./lab check runs it.
//   rccheck [--cases DIR] [--report FILE.md] [--junit FILE.xml] [--jobs N] [--keep] [PROGRAM] DIR...
// In a build tree it checks against that build; installed, the launcher
// names the installed programs' folder and kits (--root, --kit), and the
// output goes into the user's cache folder.
// Exit codes: 0 every case the same, 1 one differs, 2 a submission does not
// build or cannot be taken in, 64 bad arguments.
#include <pwd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cases.h"
#include "checker.h"
#include "report.h"
#include "submission.h"

namespace fs = std::filesystem;
using namespace rc::check;

namespace {

constexpr int kAllSame = 0;
constexpr int kDiffers = 1;
constexpr int kDoesNotBuild = 2;
constexpr int kBadArguments = 64;

// Calls work(i) for every i below `count`, `jobs` at a time.
void parallel_for(size_t count, size_t jobs, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next = 0;
  std::vector<std::thread> threads;
  for (size_t j = 0; j < std::min(jobs, count); ++j) {
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// The program a copy made by ./lab exercise names in its .exercise file.
std::string exercise_program(const std::string& folder) {
  const std::string text = read_text((fs::path(folder) / ".exercise").string());
  const auto at = text.find("program:");
  if (at == std::string::npos) return "";
  const auto end = text.find('\n', at);
  std::string name = text.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
  std::erase_if(name, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
  return name;
}

// Says how the runs are kept apart, for the output and the report.
std::string sandbox_line() {
  const Sandbox& used = sandbox();
  if (used.bwrap.empty()) {
    return "The runs were not sandboxed (" + used.why_not +
           "): only the limits held them, and they could read what the checker may.";
  }
  return "The builds and runs were sandboxed by bubblewrap: each saw only the system, its own files and a private "
         "folder, without network.";
}

// A submission's folder as the checker names it: a number for its place
// and its name, only letters, digits and a few marks kept, so that no path
// the compiler or a run names holds a line end or a quote.
std::string work_name(size_t place, const std::string& folder) {
  std::string name = fs::absolute(folder).lexically_normal().filename().string();
  for (char& c : name) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return std::to_string(place + 1) + "-" + name;
}

// Prints a submission's results as a block: its folder, then a line a case,
// `NAME: same` or `NAME: differs: ` and where and how it departs, its parts
// apart by ` | ` (a source line's text may hold any other mark).
void print_result(const SubmissionResult& result, bool with_folder) {
  if (with_folder) std::cout << printable(result.folder) << ":\n";
  const std::string indent = with_folder ? "  " : "";
  if (!result.refused.empty()) {
    std::cout << indent << printable(result.refused) << "\n";
  } else if (!result.built) {
    std::cout << indent << "does not build:\n" << result.build_messages;
  }
  for (const CaseOutcome& outcome : result.cases) {
    std::cout << indent << outcome.name << ": " << (outcome.same ? "same" : "differs");
    for (size_t i = 0; i < outcome.details.size(); ++i) std::cout << (i ? " | " : ": ") << outcome.details[i];
    std::cout << "\n";
  }
  std::cout.flush();
}

// The check of a class: every submission's build and then its cases, as
// one queue that `jobs` workers take from in the order the submissions were
// given (a submission's cases before the builds after it), so a class's
// runs go side by side, a core each. A submission's runs share one budget
// of real time: a run may take what the runs before it left, and once one
// is ended at its limit, the cases not yet started are not run. Each
// submission's block is printed when it and all before it are done.
class ClassCheck {
 public:
  ClassCheck(const Kit& kit, const CheckSettings& settings, const std::vector<Case>& cases,
             const std::vector<std::string>& folders, const std::string& out, bool keep)
      : kit_(kit), settings_(settings), cases_(cases), folders_(folders), out_(out), keep_(keep),
        results_(folders.size()), budgets_(folders.size(), settings.limits.real_seconds), left_(folders.size()),
        done_(folders.size()), unfinished_(folders.size()) {
    for (size_t i = 0; i < folders.size(); ++i) {
      results_[i].folder = folders[i];
      queue_.insert({i, kBuildStep});
    }
  }

  // Runs the queue with `jobs` workers and gives the results in order.
  std::vector<SubmissionResult> run(size_t jobs) {
    std::vector<std::thread> workers;
    for (size_t j = 0; j < std::min(jobs, cases_.size() * folders_.size() + folders_.size()); ++j) {
      workers.emplace_back([this] { work(); });
    }
    for (std::thread& worker : workers) worker.join();
    return results_;
  }

 private:
  // The step of a submission that builds it; step c + 1 runs its case c.
  static constexpr size_t kBuildStep = 0;

  // A worker: takes the first step in the queue until every submission is done.
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return !queue_.empty() || unfinished_ == 0; });
      if (queue_.empty()) return;
      const auto [submission, step] = *queue_.begin();
      queue_.erase(queue_.begin());
      const std::string work = (fs::path(out_) / work_name(submission, folders_[submission])).string();
      SubmissionResult& result = results_[submission];
      if (step == kBuildStep) {
        lock.unlock();
        const Build build = build_submission(kit_, folders_[submission], work + "/build");
        lock.lock();
        result.built = build.built;
        result.refused = build.refused;
        result.build_messages = build.messages;
        builds_.emplace(submission, StudentBuild{build.executable, build.copies, build.folder});
        if (build.built) {
          result.cases.resize(cases_.size());
          left_[submission] = cases_.size();
          for (size_t c = 0; c < cases_.size(); ++c) queue_.insert({submission, c + 1});
        } else {
          finish(submission, work, lock);
        }
      } else if (budgets_[submission] <= 0) {
        result.cases[step - 1] = not_run(cases_[step - 1], settings_.limits.real_seconds);
        if (--left_[submission] == 0) finish(submission, work, lock);
      } else {
        const double limit = budgets_[submission];
        const StudentBuild student = builds_.at(submission);
        lock.unlock();
        CaseOutcome outcome = check_case(settings_, cases_[step - 1], student, work, limit);
        lock.lock();
        budgets_[submission] = outcome.timed_out ? 0 : budgets_[submission] - outcome.seconds;
        result.cases[step - 1] = std::move(outcome);
        if (--left_[submission] == 0) finish(submission, work, lock);
      }
      changed_.notify_all();
    }
  }

  // Clears what a done submission leaves (all of it when it is the same on
  // every case or was not built; else all but each differing case's
  // evidence; nothing with --keep), then prints every block now due.
  void finish(size_t submission, const std::string& work, std::unique_lock<std::mutex>& lock) {
    const SubmissionResult result = results_[submission];
    lock.unlock();
    if (!keep_) {
      std::error_code failure;
      const bool same = result.built && std::all_of(result.cases.begin(), result.cases.end(),
                                                    [](const CaseOutcome& outcome) { return outcome.same; });
      if (same || !result.built) {
        fs::remove_all(work, failure);
      } else {
        fs::remove_all(fs::path(work) / "build", failure);
        for (const CaseOutcome& outcome : result.cases) clear_case(work, outcome);
      }
    }
    lock.lock();
    done_[submission] = true;
    --unfinished_;
    for (; printed_ < done_.size() && done_[printed_]; ++printed_) print_result(results_[printed_], folders_.size() > 1);
  }

  const Kit& kit_;
  const CheckSettings& settings_;
  const std::vector<Case>& cases_;
  const std::vector<std::string>& folders_;
  const std::string out_;
  const bool keep_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::pair<size_t, size_t>> queue_;  // (submission, step), the first taken first
  std::vector<SubmissionResult> results_;
  std::map<size_t, StudentBuild> builds_;
  std::vector<double> budgets_;                // the real time each submission's runs have left
  std::vector<size_t> left_;                   // each built submission's cases not yet checked
  std::vector<char> done_;
  size_t unfinished_;
  size_t printed_ = 0;
};

// The user's folder for caches: $XDG_CACHE_HOME where it names a whole
// path, else ~/.cache.
std::string user_cache_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && fs::path(cache).is_absolute()) return cache;
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".cache").string();
  const passwd* user = getpwuid(getuid());
  return (fs::path(user ? user->pw_dir : "/") / ".cache").string();
}

// What the command line asks for.
struct Request {
  std::vector<std::string> positional;
  std::string teacher_cases, report, junit, root = RASTERCLASS_ROOT, build_dir = RASTERCLASS_BUILD_DIR, kit, out;
  size_t jobs = std::max(1u, std::thread::hardware_concurrency());
  bool keep = false;
  Limits limits;
};

// Reads the command line into `request`; false, with the exit code in
// *code, when the run ends there (help, or bad arguments).
bool read_request(int argc, char** argv, Request* request, int* code) {
  CLI::App app{"Checks students' versions of a program's files against the reference, case by case"};
  app.add_option("targets", request->positional, "[PROGRAM] DIR...: the program, then each submission's folder")
      ->required();
  app.add_option("--cases", request->teacher_cases, "a folder of further NAME.case files");
  app.add_option("--report", request->report, "write the table as FILE.md and FILE.csv beside it");
  app.add_option("--junit", request->junit, "write the results as JUnit XML to FILE.xml, for a course's CI system");
  app.add_option("--jobs", request->jobs, "how many builds and runs at a time")->check(CLI::PositiveNumber);
  app.add_option("--real-time-limit", request->limits.real_seconds,
                 "the seconds of real time a submission's runs may take together")
      ->check(CLI::PositiveNumber);
  app.add_flag("--keep", request->keep, "keep every build and run's results, not only the evidence of a difference");
  app.add_option("--out", request->out,
                 "where the evidence and the reference's results go (default: BUILD/check/out, installed "
                 "$XDG_CACHE_HOME/rasterclass/check)");
  app.add_option("--build-dir", request->build_dir, "the build whose programs and commands are used");
  app.add_option("--root", request->root, "the folder of programs.txt, the programs' files and their cases");
  app.add_option("--kit", request->kit, "an installed folder of check kits, used in place of a build's");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    *code = app.exit(failure) == 0 ? 0 : kBadArguments;
    return false;
  }
  if (request->out.empty()) {
    request->out = request->kit.empty() ? (fs::path(request->build_dir) / "check" / "out").string()
                                        : (fs::path(user_cache_folder()) / "rasterclass" / "check").string();
  }
  // the sandbox binds the folders it may write by their whole paths
  request->out = fs::absolute(request->out).lexically_normal().string();
  return true;
}

// The program to check and the submissions' folders: the first word names
// the program, or else the first folder's .exercise does.
bool find_targets(const Request& request, const std::vector<rc::Program>& programs, const rc::Program** program,
                  std::vector<std::string>* folders, std::string* error) {
  *program = find_program(programs, request.positional.front());
  folders->assign(request.positional.begin() + (*program ? 1 : 0), request.positional.end());
  if (!*program && !folders->empty()) *program = find_program(programs, exercise_program(folders->front()));
  if (!*program || folders->empty()) {
    *error = "say the program and the folders to check (./lab check PROGRAM DIR...), or a folder ./lab exercise made "
             "(./lab check DIR)";
    return false;
  }
  for (const std::string& folder : *folders) {
    if (!fs::is_directory(folder)) {
      *error = folder + " is not a folder";
      return false;
    }
  }
  return true;
}

// The cases to run: the demo, the program's own cases and the teacher's,
// no two of one name.
bool gather_cases(const rc::Program& program, const std::string& teacher_cases, std::vector<Case>* cases,
                  std::string* error) {
  *cases = {demo_case(program)};
  for (const std::string& folder : {program.cases, teacher_cases}) {
    if (folder.empty()) continue;
    if (folder == teacher_cases && !fs::is_directory(folder)) {
      *error = "no folder of cases " + folder;
      return false;
    }
    const std::vector<Case> more = read_cases(folder, error);
    if (!error->empty()) return false;
    for (const Case& added : more) {
      if (std::any_of(cases->begin(), cases->end(), [&](const Case& c) { return c.name == added.name; })) {
        *error = "two cases are named " + added.name;
        return false;
      }
      cases->push_back(added);
    }
  }
  return true;
}

// Makes the reference's results of every case that has none yet, a core each.
bool prepare_references(const CheckSettings& settings, const std::vector<Case>& cases, size_t jobs,
                        std::string* error) {
  std::vector<std::string> errors(cases.size());
  parallel_for(cases.size(), jobs, [&](size_t i) { prepare_reference(settings, cases[i], &errors[i]); });
  for (const std::string& failure : errors) {
    if (!failure.empty()) {
      *error = failure;
      return false;
    }
  }
  return true;
}

// Writes the reports the command line asks for: the table (and its CSV)
// and the JUnit XML.
bool write_reports(const Request& request, const rc::Program& program, const std::vector<Case>& cases,
                   const std::vector<SubmissionResult>& results, std::string* error) {
  std::vector<std::string> names;
  for (const Case& check_case : cases) names.push_back(check_case.name);
  if (!request.report.empty()) {
    if (!write_report(request.report, program.name, names, results, sandbox_line(), error)) return false;
    std::cout << "report: " << request.report << " and "
              << fs::path(request.report).replace_extension(".csv").string() << "\n";
  }
  if (!request.junit.empty()) {
    if (!write_junit(request.junit, program.name, names, results, sandbox_line(), error)) return false;
    std::cout << "JUnit report: " << request.junit << "\n";
  }
  return true;
}

// The exit code of a class: 2 when a submission does not build (or is not
// taken in), else 1 when a case differs, else 0.
int class_status(const std::vector<SubmissionResult>& results) {
  int status = kAllSame;
  for (const SubmissionResult& result : results) {
    if (!result.built) status = kDoesNotBuild;
    for (const CaseOutcome& outcome : result.cases) {
      if (!outcome.same && status == kAllSame) status = kDiffers;
    }
  }
  return status;
}

// Says what stopped the check before any submission was checked.
int bad_arguments(const std::string& error) {
  std::cerr << "rccheck: " << error << "\n";
  return kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  int code = 0;
  if (!read_request(argc, argv, &request, &code)) return code;
  // whether the sandbox can be made here is found out by a run of its
  // own, alongside the reading of the build; a run that asks waits for it
  const std::jthread probe([] { sandbox(); });

  std::string error;
  const std::vector<rc::Program> programs = rc::read_programs(request.root, &error);
  if (programs.empty()) return bad_arguments(error);
  const rc::Program* program = nullptr;
  std::vector<std::string> folders;
  if (!find_targets(request, programs, &program, &folders, &error)) return bad_arguments(error);
  Kit kit;
  const bool kit_read = request.kit.empty() ? read_build_kit(request.build_dir, program->name, &kit, &error)
                                            : read_installed_kit(request.kit, program->name, &kit, &error);
  if (!kit_read) return bad_arguments(error);
  std::vector<Case> cases;
  if (!gather_cases(*program, request.teacher_cases, &cases, &error)) return bad_arguments(error);

  // the reference's results are kept with the output, so checks into
  // folders of their own never share them while they run
  const CheckSettings settings{request.root, kit.executable,
                               (fs::path(request.out) / "reference" / program->name).string(), request.limits};
  if (!prepare_references(settings, cases, request.jobs, &error)) return bad_arguments(error);

  std::cout << sandbox_line() << "\n";
  const std::vector<SubmissionResult> results =
      ClassCheck(kit, settings, cases, folders, request.out, request.keep).run(request.jobs);
  if (!write_reports(request, *program, cases, results, &error)) return bad_arguments(error);
  return class_status(results);
}
