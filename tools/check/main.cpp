// rccheck: builds students' versions of a program's files and checks them
// against the reference on the program's cases. ./lab check runs it.
//   rccheck [--cases DIR] [--report FILE.md] [--junit FILE.xml] [--jobs N] [PROGRAM] DIR...
// Exit codes: 0 every case the same, 1 one differs, 2 a submission does not
// build, 64 bad arguments.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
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
  return sandbox_program().empty()
             ? "The runs were not sandboxed (bubblewrap is not installed): only the limits held them."
             : "The builds and runs were sandboxed by bubblewrap: no network, the system read-only, only their own "
               "folder writable.";
}

// Prints a submission's results as a block: its folder, then a line a case,
// `NAME: same` or `NAME: differs: ` and where and how it departs, its parts
// apart by ` | ` (a source line's text may hold any other mark).
void print_result(const SubmissionResult& result, bool with_folder) {
  if (with_folder) std::cout << result.folder << ":\n";
  const std::string indent = with_folder ? "  " : "";
  if (!result.built) {
    std::cout << indent << "does not build:\n" << result.build_messages;
    return;
  }
  for (const CaseOutcome& outcome : result.cases) {
    std::cout << indent << outcome.name << ": " << (outcome.same ? "same" : "differs");
    for (size_t i = 0; i < outcome.details.size(); ++i) std::cout << (i ? " | " : ": ") << outcome.details[i];
    std::cout << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Checks students' versions of a program's files against the reference, case by case"};
  std::vector<std::string> positional;
  std::string teacher_cases, report, junit, root = RASTERCLASS_ROOT, build_dir = RASTERCLASS_BUILD_DIR, out;
  size_t jobs = std::max(1u, std::thread::hardware_concurrency());
  Limits limits;
  app.add_option("targets", positional, "[PROGRAM] DIR...: the program, then each submission's folder")->required();
  app.add_option("--cases", teacher_cases, "a folder of further NAME.case files");
  app.add_option("--report", report, "write the table as FILE.md and FILE.csv beside it");
  app.add_option("--junit", junit, "write the results as JUnit XML to FILE.xml, for a course's CI system");
  app.add_option("--jobs", jobs, "how many builds and runs at a time")->check(CLI::PositiveNumber);
  app.add_option("--real-time-limit", limits.real_seconds, "the seconds of real time a student's run may take")
      ->check(CLI::PositiveNumber);
  app.add_option("--out", out, "where the builds, runs, pictures and the reference's results go (default: BUILD/check/out)");
  app.add_option("--build-dir", build_dir, "the build whose programs and commands are used");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& failure) {
    const int code = app.exit(failure);
    return code == 0 ? 0 : kBadArguments;
  }
  if (out.empty()) out = (fs::path(build_dir) / "check" / "out").string();
  // the sandbox binds the folders it may write by their whole paths
  out = fs::absolute(out).lexically_normal().string();

  std::string error;
  const std::vector<rc::Program> programs = rc::read_programs(root, &error);
  if (programs.empty()) {
    std::cerr << "rccheck: " << error << "\n";
    return kBadArguments;
  }
  const rc::Program* program = find_program(programs, positional.front());
  std::vector<std::string> folders(positional.begin() + (program ? 1 : 0), positional.end());
  if (!program && !folders.empty()) program = find_program(programs, exercise_program(folders.front()));
  if (!program || folders.empty()) {
    std::cerr << "rccheck: say the program and the folders to check (./lab check PROGRAM DIR...), or a folder "
                 "./lab exercise made (./lab check DIR)\n";
    return kBadArguments;
  }
  for (const std::string& folder : folders) {
    if (!fs::is_directory(folder)) {
      std::cerr << "rccheck: " << folder << " is not a folder\n";
      return kBadArguments;
    }
  }
  Kit kit;
  if (!read_kit(build_dir, program->name, &kit, &error)) {
    std::cerr << "rccheck: " << error << "\n";
    return kBadArguments;
  }
  std::vector<Case> cases = {demo_case(*program)};
  for (const std::string& folder : {program->cases, teacher_cases}) {
    if (folder.empty()) continue;
    if (folder == teacher_cases && !fs::is_directory(folder)) {
      std::cerr << "rccheck: no folder of cases " << folder << "\n";
      return kBadArguments;
    }
    std::vector<Case> more = read_cases(folder, &error);
    if (!error.empty()) {
      std::cerr << "rccheck: " << error << "\n";
      return kBadArguments;
    }
    for (const Case& added : more) {
      if (std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.name == added.name; })) {
        std::cerr << "rccheck: two cases are named " << added.name << "\n";
        return kBadArguments;
      }
      cases.push_back(added);
    }
  }

  // the reference's results are kept with the output, so checks into
  // folders of their own never share them while they run
  const CheckSettings settings{root, kit.executable, (fs::path(out) / "reference" / program->name).string(), limits};
  std::vector<std::string> reference_errors(cases.size());
  parallel_for(cases.size(), jobs, [&](size_t i) { prepare_reference(settings, cases[i], &reference_errors[i]); });
  for (const std::string& failure : reference_errors) {
    if (!failure.empty()) {
      std::cerr << "rccheck: " << failure << "\n";
      return kBadArguments;
    }
  }

  std::cout << sandbox_line() << "\n";
  std::vector<SubmissionResult> results(folders.size());
  std::mutex printing;
  const bool one = folders.size() == 1;
  parallel_for(folders.size(), one ? 1 : jobs, [&](size_t i) {
    SubmissionResult& result = results[i];
    result.folder = folders[i];
    // a folder of its own a submission, named after it and its place
    const std::string work =
        (fs::path(out) / (std::to_string(i + 1) + "-" + fs::absolute(folders[i]).lexically_normal().filename().string()))
            .string();
    const Build build = build_submission(kit, root, folders[i], work + "/build");
    result.built = build.built;
    result.build_messages = build.messages;
    if (build.built) {
      result.cases.resize(cases.size());
      parallel_for(cases.size(), one ? jobs : 1,
                   [&](size_t c) { result.cases[c] = check_case(settings, cases[c], build.executable, work); });
    }
    const std::lock_guard lock(printing);
    print_result(result, !one);
  });

  std::vector<std::string> names;
  for (const Case& check_case : cases) names.push_back(check_case.name);
  if (!report.empty()) {
    if (!write_report(report, program->name, names, results, sandbox_line(), &error)) {
      std::cerr << "rccheck: " << error << "\n";
      return kBadArguments;
    }
    std::cout << "report: " << report << " and " << fs::path(report).replace_extension(".csv").string() << "\n";
  }
  if (!junit.empty()) {
    if (!write_junit(junit, program->name, names, results, sandbox_line(), &error)) {
      std::cerr << "rccheck: " << error << "\n";
      return kBadArguments;
    }
    std::cout << "JUnit report: " << junit << "\n";
  }
  int status = kAllSame;
  for (const SubmissionResult& result : results) {
    if (!result.built) status = kDoesNotBuild;
    for (const CaseOutcome& outcome : result.cases) {
      if (!outcome.same && status == kAllSame) status = kDiffers;
    }
  }
  return status;
}
