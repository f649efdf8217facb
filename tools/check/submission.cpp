#include "submission.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cases.h"
#include "limited_run.h"
#include "run_channel.h"

namespace rc::check {
namespace {

namespace fs = std::filesystem;

// A compile or link of a student's file gets these limits: the optimiser
// needs more memory and time than a run, and the compiler starts a few
// processes of its own.
constexpr Limits kBuildLimits{120, 120, 4096, 512, 256};
// The largest file of a student's taken in: a program's file is a few
// hundred lines.
constexpr long kMaxSourceMb = 1;
constexpr long kMaxSourceBytes = kMaxSourceMb << 20;

// The word after `flag` in a command, or empty.
std::string value_of(const std::vector<std::string>& command, const std::string& flag) {
  const auto found = std::find(command.begin(), command.end(), flag);
  return found != command.end() && found + 1 != command.end() ? *(found + 1) : "";
}

// Replaces the word after `flag` in a command.
void replace_value(std::vector<std::string>& command, const std::string& flag, const std::string& value) {
  const auto found = std::find(command.begin(), command.end(), flag);
  if (found != command.end() && found + 1 != command.end()) *(found + 1) = value;
}

// Runs one step of the build in the sandbox, under the limits: it sees
// `shown` and writes only `folder`, a fresh one; what it says goes into
// `messages`, the copies' paths shown as the student's.
bool build_step(const std::vector<std::string>& command, const std::vector<std::string>& shown,
                const std::string& folder, const std::string& log, const Build& build, std::string* messages) {
  RunRequest request;
  request.argv = command;
  request.shown = shown;
  request.folder = folder;
  request.results = log;
  request.limits = kBuildLimits;
  std::error_code failure;
  fs::create_directories(folder, failure);
  fs::remove_all(log, failure);
  fs::create_directories(log, failure);
  const RunResult result = run_limited(request);
  std::string said = read_text(log + "/" + channel::kStdout) + read_text(log + "/" + channel::kStderr);
  for (size_t at = 0; (at = said.find(build.copies, at)) != std::string::npos; at += build.folder.size()) {
    said.replace(at, build.copies.size(), build.folder);
  }
  *messages += said;
  if (!result.failure.empty()) *messages += result.failure + "\n";
  if (result.timed_out) *messages += "the build did not finish within " + std::to_string(int(kBuildLimits.real_seconds)) + " s\n";
  if (result.signal) *messages += command.front() + " ended by " + signal_description(result.signal) + "\n";
  return result.exited && result.exit_code == 0;
}

// One of the student's files to compile.
struct Compile {
  std::vector<std::string> command;
  std::string object, reference_object, folder;
};

// Copies the student's file `name` of the folder `student` (a descriptor)
// into `copy`: only a regular file, opened without following a link, of
// bounded size. Returns why not, or empty; a missing file is no reason.
std::string take_in(int student, const std::string& name, const std::string& copy, bool* taken) {
  *taken = false;
  struct stat status{};
  if (fstatat(student, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return "";
  if (S_ISLNK(status.st_mode)) return name + " is a link; hand in the file itself";
  if (!S_ISREG(status.st_mode)) return name + " is not a regular file; hand in the file itself";
  if (status.st_size > kMaxSourceBytes) {
    return name + " is larger than " + std::to_string(kMaxSourceMb) + " MB; hand in the program's file";
  }
  // read as what it was found to be, and no more than was allowed
  const int file = openat(student, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  std::string text;
  if (file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxSourceBytes) {
    text.resize(static_cast<size_t>(status.st_size) + 1);
    const ssize_t got = read(file, text.data(), text.size());
    *taken = got >= 0 && got <= kMaxSourceBytes;
    text.resize(*taken ? static_cast<size_t>(got) : 0);
  }
  if (file >= 0) close(file);
  if (!*taken) return "cannot read " + name;
  std::ofstream(copy, std::ios::binary) << text;
  return "";
}

// True when the folder (a descriptor) holds no entry at all.
bool empty_folder(int folder) {
  DIR* listing = fdopendir(dup(folder));
  bool empty = true;
  while (listing && empty) {
    const dirent* entry = readdir(listing);
    if (!entry) break;
    empty = std::string(entry->d_name) == "." || std::string(entry->d_name) == "..";
  }
  if (listing) closedir(listing);
  return empty;
}

}  // namespace

Build build_submission(const Kit& kit, const std::string& folder, const std::string& work) {
  Build build;
  std::error_code failure;
  fs::remove_all(work, failure);
  build.copies = (fs::path(work) / "src").string() + "/";
  build.folder = fs::absolute(folder).lexically_normal().string();
  if (!build.folder.ends_with('/')) build.folder += "/";
  fs::create_directories(build.copies, failure);
  const int student = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (student < 0) {
    build.refused = "cannot open the folder: " + std::string(std::strerror(errno));
    return build;
  }
  std::vector<Compile> compiles;
  for (const KitCompile& reference : kit.compiles) {
    const std::string name = fs::path(reference.source).filename().string();
    // the copy is compiled in place of the reference's file, alone in its
    // folder, so the reference's headers are used and the call sites and
    // messages name it, which the checker shows as the student's file
    const std::string copy = build.copies + name;
    bool taken = false;
    build.refused = take_in(student, name, copy, &taken);
    if (!build.refused.empty()) break;
    if (!taken) continue;
    build.replaced.push_back(reference.file);
    const std::string object_folder = work + "/obj/" + std::to_string(compiles.size() + 1);
    Compile compile{reference.command, object_folder + "/" + name + ".o", value_of(reference.command, "-o"),
                    object_folder};
    replace_value(compile.command, "-o", compile.object);
    std::replace(compile.command.begin(), compile.command.end(), reference.source, copy);
    // its own quoted includes are the reference's, from the reference's folder
    compile.command.insert(compile.command.begin() + 1, {"-iquote", fs::path(reference.source).parent_path().string()});
    compiles.push_back(compile);
  }
  if (build.refused.empty() && build.replaced.empty()) {
    if (empty_folder(student)) {
      build.refused = "the folder is empty";
    } else {
      build.refused = "the folder holds none of the program's files:";
      for (const KitCompile& reference : kit.compiles) build.refused += " " + fs::path(reference.source).filename().string();
    }
  }
  close(student);
  if (!build.refused.empty()) return build;

  std::vector<std::string> compile_shown = kit.headers;
  compile_shown.push_back(build.copies);
  // the files compile side by side, their messages shown in the files' order
  std::vector<std::string> messages(compiles.size());
  std::vector<char> compiled(compiles.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < compiles.size(); ++i) {
    threads.emplace_back([&, i] {
      compiled[i] = build_step(compiles[i].command, compile_shown, compiles[i].folder,
                               work + "/log/compile-" + std::to_string(i + 1), build, &messages[i]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& said : messages) build.messages += said;
  if (std::find(compiled.begin(), compiled.end(), 0) != compiled.end()) return build;
  std::vector<std::string> link = kit.link;
  std::vector<std::string> objects;
  for (const Compile& compile : compiles) {
    // an object the link names itself is replaced; one inside a library
    // is not pulled from it, the student's defining its names first
    const auto named = std::find(link.begin(), link.end(), compile.reference_object);
    if (named != link.end()) *named = compile.object; else objects.push_back(compile.object);
  }
  const auto first_library = std::find_if(link.begin(), link.end(), [](const std::string& word) { return word.ends_with(".a"); });
  link.insert(first_library, objects.begin(), objects.end());
  const std::string program_folder = work + "/bin";
  build.executable = program_folder + "/" + fs::path(kit.executable).filename().string();  // named as the program
  replace_value(link, "-o", build.executable);
  std::vector<std::string> link_shown;
  for (const std::string& word : link) {
    if (word.starts_with('/') && word != build.executable) link_shown.push_back(word);
  }
  build.built = build_step(link, link_shown, program_folder, work + "/log/link", build, &build.messages);
  return build;
}

}  // namespace rc::check
